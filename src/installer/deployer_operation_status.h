#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace oskelinstaller {

// The kind of a line that a packaging tool printed for the installer.
enum class EDeployerLogMessageType : int32_t {
  // Not a deployer message.
  Unknown = 0,
  Info = 1,
  Warning = 2,
  Error = 3,
};

// "INFO", "WARNING", "ERROR"; any other value "UNKNOWN".
std::string DeployerLogMessageTypeToString(EDeployerLogMessageType type);
// From the beginning of the word, ignoring case: "DEPLOY_ERROR:", "DEPLOY_WARNING:", "DEPLOY_INFO:",
// else Unknown. More characters after the colon do not matter.
EDeployerLogMessageType ParseDeployerLogMessageType(const std::string& word);

struct SDeployerLogMessage {
  SDeployerLogMessage(EDeployerLogMessageType messageType, const std::string& messageText);

  EDeployerLogMessageType type;
  std::string text;
};

// One output line as a message: the type from its first word (the text before its first blank), the
// text from the rest, trimmed of blanks, tabs and line feeds. A line without a blank has no first word:
// type unknown, empty text. Never fails.
SDeployerLogMessage ParseDeployerLogMessage(const std::string& line);

// The outcome of a package operation: its first failure, if any, and the typed messages the packaging
// tools printed, in the order they were read. A plain value.
struct SDeployerOperationStatus {
  // Empty when the operation succeeded; when set it holds a std::exception.
  std::exception_ptr exception;
  std::vector<SDeployerLogMessage> messages;

  // Appends the other's messages after these; with `takeException` the other's exception (or none)
  // replaces this one's.
  void Append(const SDeployerOperationStatus& other, bool takeException);
  // The held exception's what(), or "" when there is none.
  std::string GetExceptionText() const;
  // "DeployerOperationStatus:", the messages (or "   No messages") and "   Exception: <text or none>"
  // as info lines of "installer_lib" at the calling thread's depth.
  void Log() const;
  // Before another exception replaces the held one: warns about the pair. Does nothing when no
  // exception is held; never changes the status.
  void LogOverlappingException(const std::exception& overlapping) const;
  // <DeployerLogMessages> with one <DeployerLogMessage Type="..." Message="..."/> per message, compact.
  std::string SerializeMessages() const;
};

}  // namespace oskelinstaller
