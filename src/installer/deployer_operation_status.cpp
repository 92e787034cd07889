/*
 * Converts deployer message types to and from text and parses one tool output line into a typed
 * message. It also gives SDeployerOperationStatus its merging, logging and XML serialization.
 * Parsing reads only the prefix of a line's first word. Logging and serialization write the type
 * through the same word list, so a parsed message comes out as INFO, WARNING or ERROR.
 */
#include "installer/deployer_operation_status.h"

#include "installer/installer_lib_section.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "xmlpp/xml_document.h"

namespace oskelinstaller {

namespace {

// Element and attribute names of the XML that SerializeMessages writes.
const char kMessagesElement[] = "DeployerLogMessages";
const char kMessageElement[] = "DeployerLogMessage";
const char kTypeAttribute[] = "Type";
const char kMessageAttribute[] = "Message";

}  // namespace

std::string DeployerLogMessageTypeToString(EDeployerLogMessageType type) {
  switch (type) {
    case EDeployerLogMessageType::Info:
      return "INFO";
    case EDeployerLogMessageType::Warning:
      return "WARNING";
    case EDeployerLogMessageType::Error:
      return "ERROR";
    // Also reached for Unknown itself and for a value cast from an integer outside the
    // enumerators.
    default:
      return "UNKNOWN";
  }
}

EDeployerLogMessageType ParseDeployerLogMessageType(const std::string& word) {
  // Each prefix includes the colon, so "DEPLOY_ERROR" alone is Unknown while "deploy_error:x" is
  // Error.
  if (util::istarts_with(word, "DEPLOY_ERROR:")) return EDeployerLogMessageType::Error;
  if (util::istarts_with(word, "DEPLOY_WARNING:")) return EDeployerLogMessageType::Warning;
  if (util::istarts_with(word, "DEPLOY_INFO:")) return EDeployerLogMessageType::Info;
  return EDeployerLogMessageType::Unknown;
}

SDeployerLogMessage::SDeployerLogMessage(EDeployerLogMessageType messageType, const std::string& messageText)
    : type(messageType), text(messageText) {}

SDeployerLogMessage ParseDeployerLogMessage(const std::string& line) {
  std::string rest = line;
  std::string firstWord;
  // rest is split at its first blank into firstWord and what follows: "DEPLOY_WARNING: disk low "
  // gives Warning with the text "disk low". Only a space counts here, so a tab right after the
  // word leaves the line without a first word.
  if (!util::cut_at_first_of(rest, " ", firstWord))
    return SDeployerLogMessage(EDeployerLogMessageType::Unknown, "");
  return SDeployerLogMessage(ParseDeployerLogMessageType(firstWord), util::trim(rest, " \t\n"));
}

void SDeployerOperationStatus::Append(const SDeployerOperationStatus& other, bool takeException) {
  // Reserving first keeps the insert to at most one reallocation.
  messages.reserve(messages.size() + other.messages.size());
  messages.insert(messages.end(), other.messages.begin(), other.messages.end());
  // With takeException set, an empty exception of the other also clears this one.
  if (takeException) exception = other.exception;
}

std::string SDeployerOperationStatus::GetExceptionText() const {
  if (!exception) return std::string();
  try {
    // Rethrowing is the only way to reach what() through an exception_ptr.
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Only a std::exception is ever stored.
    return std::string();
  }
}

void SDeployerOperationStatus::Log() const {
  logging::log_section_t& section = installer_lib_section();
  section.info("DeployerOperationStatus:");
  if (messages.empty()) section.info("   No messages");
  for (const SDeployerLogMessage& message : messages) {
    section.info(util::format_text("   %1: %2", DeployerLogMessageTypeToString(message.type), message.text));
  }
  section.info(util::format_text("   Exception: %1", exception ? GetExceptionText() : std::string("none")));
}

void SDeployerOperationStatus::LogOverlappingException(const std::exception& overlapping) const {
  // With no held exception there is no pair to report, so nothing is logged.
  if (!exception) return;
  logging::log_section_t& section = installer_lib_section();
  section.warning("Caught overlapping exception");
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& original) {
    section.warning_with_exception("Original exception", original);
  } catch (...) {
    // Only a std::exception is ever stored.
  }
  section.warning_with_exception("Overlapping exception", overlapping);
}

std::string SDeployerOperationStatus::SerializeMessages() const {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild(kMessagesElement);
  for (const SDeployerLogMessage& message : messages) {
    xmlpp::CXmlNode node = root.AddChild(kMessageElement);
    node.SetAttribute(kTypeAttribute, DeployerLogMessageTypeToString(message.type));
    node.SetAttribute(kMessageAttribute, message.text);
  }
  // false asks for the compact form; with no messages, the result is the bare DeployerLogMessages
  // root.
  return document.Serialize(false);
}

}  // namespace oskelinstaller
