// The deployer operation status: message parsing, merging, the log block and the XML form.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "installer/deployer_operation_status.h"
#include "support/log_lines.h"

namespace {

using oskelinstaller::EDeployerLogMessageType;
using oskelinstaller::SDeployerLogMessage;
using oskelinstaller::SDeployerOperationStatus;

// Makes an exception_ptr to a real thrown runtime_exc_t by throwing it and catching it at once, so
// the status holds what a failing step would hand over; the code defaults to 0 and comes back from
// get_code after a rethrow.
std::exception_ptr Failure(const std::string& text, int code = 0) {
  try {
    exc::runtime_exc_t failure(text);
    failure.set_code(code);
    throw failure;
  } catch (...) {
    return std::current_exception();
  }
}

// A status with the given messages and exception; passing nullptr gives a status with no
// exception.
SDeployerOperationStatus Status(const std::vector<SDeployerLogMessage>& messages,
                                std::exception_ptr failure) {
  SDeployerOperationStatus status;
  status.messages = messages;
  status.exception = failure;
  return status;
}

// Renders each message as its type name, a blank and its text, e.g. {Info, "a"} gives "INFO a", so
// one comparison checks order, type and text together.
std::vector<std::string> Texts(const SDeployerOperationStatus& status) {
  std::vector<std::string> texts;
  for (const SDeployerLogMessage& message : status.messages) {
    texts.push_back(oskelinstaller::DeployerLogMessageTypeToString(message.type) + " " + message.text);
  }
  return texts;
}

// The cases fix the parsing: the prefix matches in any letter case, blanks and tabs around the
// text are cut while inner ones stay ("x  y"), a prefix with no text is Unknown, and a line
// without a known prefix is Unknown yet keeps its text.
TEST(DeployerOperationStatus, LinesParseIntoTypedMessages) {
  struct SCase {
    std::string line;
    EDeployerLogMessageType type;
    std::string text;
  } cases[] = {
      {"DEPLOY_ERROR: x  y ", EDeployerLogMessageType::Error, "x  y"},
      {"deploy_Error: a", EDeployerLogMessageType::Error, "a"},
      {"DEPLOY_WARNING:foo bar", EDeployerLogMessageType::Warning, "bar"},
      {"DEPLOY_INFO: \t text\t", EDeployerLogMessageType::Info, "text"},
      {"DEPLOY_INFO:", EDeployerLogMessageType::Unknown, ""},
      {"INFO: x", EDeployerLogMessageType::Unknown, "x"},
      {"", EDeployerLogMessageType::Unknown, ""},
  };
  for (const SCase& c : cases) {
    const SDeployerLogMessage message = oskelinstaller::ParseDeployerLogMessage(c.line);
    EXPECT_EQ(message.type, c.type) << c.line;
    EXPECT_EQ(message.text, c.text) << c.line;
  }

  // Values 0 to 3 name the four types in order; 7, outside them, reads UNKNOWN like 0.
  const std::vector<std::string> texts = {"UNKNOWN", "INFO", "WARNING", "ERROR", "UNKNOWN"};
  const int values[] = {0, 1, 2, 3, 7};
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(oskelinstaller::DeployerLogMessageTypeToString(static_cast<EDeployerLogMessageType>(values[i])),
              texts[i]);
  }
}

// Even an empty status writes the header and two indented lines, one saying there are no messages
// and one that the exception is none.
TEST(DeployerOperationStatus, LogWritesTheMessagesAndTheException) {
  log_lines_t empty;
  SDeployerOperationStatus().Log();
  EXPECT_EQ(empty.With("installer|"),
            (std::vector<std::string>{"installer| DeployerOperationStatus:", "installer|    No messages",
                                      "installer|    Exception: none"}));

  // Messages are written as TYPE: text in their order, and the exception line carries its what()
  // text.
  log_lines_t full;
  Status({{EDeployerLogMessageType::Info, "one"}, {EDeployerLogMessageType::Error, "two"}}, Failure("boom"))
      .Log();
  EXPECT_EQ(full.With("installer|"),
            (std::vector<std::string>{"installer| DeployerOperationStatus:", "installer|    INFO: one",
                                      "installer|    ERROR: two", "installer|    Exception: boom"}));
}

// The second exception is only reported as warnings beside the held one; GetExceptionText still
// gives the first.
TEST(DeployerOperationStatus, AnOverlappingExceptionIsOnlyLogged) {
  const SDeployerOperationStatus status = Status({}, Failure("first"));
  log_lines_t log;
  status.LogOverlappingException(exc::runtime_exc_t("second"));
  EXPECT_EQ(log.With("|"),
            (std::vector<std::string>{"installer| WARN|Caught overlapping exception",
                                      "installer| WARN|Original exception", "installer| >>  |first",
                                      "installer| WARN|Overlapping exception", "installer| >>  |second"}));
  EXPECT_EQ(status.GetExceptionText(), "first");

  // With no held exception the overlapping one is not logged at all.
  log_lines_t none;
  SDeployerOperationStatus().LogOverlappingException(exc::runtime_exc_t("second"));
  EXPECT_TRUE(none.With("|").empty());
}

// Append keeps duplicates and order, and with true it takes the other status's exception even when
// that is null, which clears the held one.
TEST(DeployerOperationStatus, AppendAddsMessagesAndTakesTheExceptionOnlyWhenAsked) {
  const SDeployerOperationStatus other = Status({{EDeployerLogMessageType::Warning, "b"}}, Failure("other"));
  const SDeployerOperationStatus clean = Status({{EDeployerLogMessageType::Error, "c"}}, nullptr);

  SDeployerOperationStatus status = Status({{EDeployerLogMessageType::Info, "a"}}, Failure("own"));
  status.Append(other, false);
  EXPECT_EQ(Texts(status), (std::vector<std::string>{"INFO a", "WARNING b"}));
  EXPECT_EQ(status.GetExceptionText(), "own");
  status.Append(other, true);
  EXPECT_EQ(status.GetExceptionText(), "other");
  status.Append(clean, true);
  EXPECT_FALSE(status.exception);
  EXPECT_EQ(Texts(status), (std::vector<std::string>{"INFO a", "WARNING b", "WARNING b", "ERROR c"}));
  EXPECT_EQ(status.GetExceptionText(), "");
}

// The copy of the status must share the held exception object: catching from the copy yields the
// same address, code and text.
TEST(DeployerOperationStatus, TheHeldExceptionIsRethrownAsTheSameObject) {
  SDeployerOperationStatus status;
  status.exception = Failure("tool failed", 3);
  const void* first = nullptr;
  try {
    std::rethrow_exception(status.exception);
  } catch (const exc::runtime_exc_t& e) {
    first = &e;
    EXPECT_EQ(e.get_code(), 3);
  }
  SDeployerOperationStatus copy = status;
  try {
    std::rethrow_exception(copy.exception);
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(&e, first);
    EXPECT_EQ(std::string(e.what()), "tool failed");
  }
}

// An empty list is a self-closing root; the expected text uses single quotes around a Message that
// holds a double quote, and escapes &, " and < as entities.
TEST(DeployerOperationStatus, MessagesSerializeAsCompactXml) {
  EXPECT_EQ(SDeployerOperationStatus().SerializeMessages(), "<DeployerLogMessages />");
  const SDeployerOperationStatus status = Status(
      {{EDeployerLogMessageType::Info, "a&b \"q\""}, {EDeployerLogMessageType::Error, "x<y"}}, nullptr);
  EXPECT_EQ(status.SerializeMessages(),
            "<DeployerLogMessages><DeployerLogMessage Type=\"INFO\" Message='a&amp;b &quot;q&quot;' />"
            "<DeployerLogMessage Type=\"ERROR\" Message=\"x&lt;y\" /></DeployerLogMessages>");
}

}  // namespace
