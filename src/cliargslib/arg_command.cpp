/*
 * Implements the command node: it keeps a processor and a list of children, marks itself set when
 * it is named, and adds its own names to every failure. Failures in AddChild and Process are
 * rethrown through exc::rethrow_with_trace_fmt2 with the class name and the command's names
 * joined.
 */
#include "cliargslib/arg_command.h"

#include <exception>
#include <utility>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/split_join.h"

namespace cliargslib {

namespace {

const char kClassName[] = "CArgCommand";

}  // namespace

CArgCommand::CArgCommand(const std::string& names, const std::string& description)
    : CArgBase<CArgValue<bool>>(names, ECommand, description),
      m_valueHelpText(GetValueTypeHelpText(ECommand)) {}

CArgCommand::CArgCommand(const std::string& names) : CArgCommand(names, std::string()) {}

CArgCommand::~CArgCommand() = default;

void CArgCommand::SetCommandProcessor(Processor processor) { m_commandProcessor = std::move(processor); }

CArgCommand& CArgCommand::AddChild(const boost::shared_ptr<AArgument>& child) {
  try {
    // Checked before the push, so a null child never enters the list.
    if (!child) throw exc::runtime_exc_t("Child pointer is null.");
    MutableChildren().push_back(child);
    child->SetParent(weak_from_this());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to add child to argument [%2].", kClassName,
                                 util::join_list(GetNames(), false), e);
  }
  return *this;
}

void CArgCommand::SetValue(const std::string&) {
  // Setting both fields means that naming a command twice leaves the same state as naming it once.
  m_argValue.m_value = true;
  m_argValue.m_isSet = true;
}

void CArgCommand::Process(IUserInteraction& ui) {
  try {
    // Checked before the call, so an empty boost::function gives this message instead of
    // boost::bad_function_call.
    if (m_commandProcessor.empty()) throw exc::runtime_exc_t("Command processor is not set.");
    m_commandProcessor(ui);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to process command [%2].", kClassName,
                                 util::join_list(GetNames(), false), e);
  }
}

// Built once, in the constructor, from ECommand.
std::string CArgCommand::GetValueHelpText() const { return m_valueHelpText; }

}  // namespace cliargslib
