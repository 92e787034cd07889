/*
 * Defines the shared behaviour of command-line arguments: splitting the comma-separated names, the
 * global flag and the parent link with their refusals, the value checks run before processing, the
 * value resolver used for shell completion, and the help placeholders. Failures inside a member
 * are rethrown with the class name and the argument's names added to the trace.
 */
#include "cliargslib/argument.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace cliargslib {

namespace {

const char kClassName[] = "AArgument";
const char kBlanks[] = " \t";

}  // namespace

AArgument::AArgument(const std::string& names, EArgValueType valueType, const std::string& description)
    : m_valueType(valueType), m_description(description) {
  util::split(names, ',', m_names, true);
  for (std::string& name : m_names) {
    name = util::trim(name, kBlanks);
  }
}

AArgument::~AArgument() = default;

void AArgument::Process(IUserInteraction&) {}

void AArgument::SetGlobal(bool global) {
  try {
    // Thrown inside the try so it reaches the caller wrapped with the names and the requested
    // flag; a command is refused even when global is false.
    if (m_valueType == ECommand) throw exc::runtime_exc_t("Command cannot be global.");
    m_global = global;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1 [%2]: Failed to set flag 'global': [%3].", kClassName,
                                 util::join_list(m_names, false), global ? "true" : "false", e);
  }
}

void AArgument::SetParent(const boost::weak_ptr<AArgument>& parent) {
  try {
    // Only a parent that is still alive blocks: once the old parent has been freed, the link can
    // be set again.
    if (boost::shared_ptr<AArgument> current = m_parent.lock()) {
      throw exc::runtime_exc_t("Argument [%1] already have parent [%2].", util::join_list(m_names, true),
                               util::join_list(current->GetNames(), true));
    }
    m_parent = parent;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1 [%2]: Failed to set parent.", kClassName,
                                 util::join_list(m_names, false), e);
  }
}

void AArgument::MarkSet() { SetValue(std::string()); }

void AArgument::AddValueCheck(const ValueCheck& check) { m_valueChecks.push_back(check); }

void AArgument::RunValueChecks(IUserInteraction& ui) {
  try {
    for (const ValueCheck& check : m_valueChecks) {
      check(ui);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1 [%2]: Check failed.", kClassName, util::join_list(m_names, false), e);
  }
}

void AArgument::SetValueResolver(const ValueResolver& resolver) { m_valueResolver = resolver; }

void AArgument::ClearValueResolver() { m_valueResolver.clear(); }

bool AArgument::HasValueResolver() const { return !m_valueResolver.empty(); }

bool AArgument::ResolveValue(const std::string& word, std::vector<std::string>& candidates) {
  // Without a resolver any non-empty word counts as complete and is its own only candidate; an
  // empty word is refused and candidates are left as they were.
  if (m_valueResolver.empty()) {
    if (word.empty()) return false;
    candidates.assign(1, word);
    return true;
  }
  candidates = m_valueResolver(word);
  // The resolver's list replaces candidates. Example: for "st" a list {"start", "stop"} gives
  // false; for "start" a list {"start"} gives true; for "sta" a list {"start"} gives false though
  // only one candidate is left.
  return candidates.size() == 1 && candidates.front() == word;
}

std::string GetValueTypeHelpText(EArgValueType valueType) {
  switch (valueType) {
    case EValue:
    case EValueList:
      return MakeHelpPlaceholder("value");
    case EEnum:
      return MakeHelpPlaceholder("enum");
    case EFlag:
    case ECommand:
      return std::string();
  }
  // The switch has no default, so a value outside the enumeration falls through to this throw.
  throw exc::runtime_exc_t("Unexpected value type: [%1].", static_cast<int>(valueType));
}

std::string MakeEnumHelpText(const std::vector<std::string>& values) {
  if (values.empty()) return std::string();
  const std::string joined = util::join(values, "|");
  // Example: {"a", "b"} gives "<a|b>"; {""} joins to the empty text and gives "".
  return joined.empty() ? std::string() : MakeHelpPlaceholder(joined);
}

std::string MakeHelpPlaceholder(const std::string& text) { return util::format_text("<%1>", text); }

}  // namespace cliargslib
