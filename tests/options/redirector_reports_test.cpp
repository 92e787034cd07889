/*
 * Tests the error report helpers. Reports go to the console redirectors registered with the
 * process context, each framed as "--err:\n", the text, then "\n:err--". The log_and_ forms also
 * write one ERR log record per text. The ReportHelpers fixture installs a recording redirector for
 * each test and strips the framing before comparing.
 */
#include "options/redirector_reports.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/cout_multiplexor.h"
#include "logging/report_helpers.h"
#include "options/common_lib_ctx.h"
#include "support/log_lines.h"

namespace {

struct recording_redirector_t : io::ICoutRedirector {
  // Keeps each framed message in arrival order.
  void Write(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

// Registers a recording redirector with the process context for the test's lifetime.
class ReportHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    redirector_ = boost::make_shared<recording_redirector_t>();
    CCommonLibCtx::Instance()->GetCoutMultiplexor()->AddRedirector(redirector_);
  }
  // Removed in TearDown so later tests do not write to a redirector that belongs to a finished
  // test.
  void TearDown() override { CCommonLibCtx::Instance()->GetCoutMultiplexor()->RemoveRedirector(redirector_); }

  // What the redirector received, without the error framing.
  std::vector<std::string> reports() const {
    std::vector<std::string> texts;
    for (const std::string& message : redirector_->messages) {
      const std::string head = "--err:\n";
      const std::string tail = "\n:err--";
      // Each message must start with the head and end with the tail.
      EXPECT_EQ(0u, message.find(head)) << message;
      EXPECT_EQ(message.size() - tail.size(), message.rfind(tail)) << message;
      // For example, "--err:\nplain\n:err--" yields "plain".
      texts.push_back(message.substr(head.size(), message.size() - head.size() - tail.size()));
    }
    return texts;
  }

  boost::shared_ptr<recording_redirector_t> redirector_;
};

using lines_t = std::vector<std::string>;

TEST_F(ReportHelpers, ReportFormsOnlyReachTheRedirectors) {
  log_lines_t log;
  logging::report_error_with_exception("ab", std::runtime_error("cd"));
  logging::report_error("plain");
  logging::report_exception(std::runtime_error("only exception"));
  // The exception form joins message and exception text with no separator ("ab" + "cd"), and the
  // report-only forms write no ERR record.
  EXPECT_EQ((lines_t{"abcd", "plain", "only exception"}), reports());
  EXPECT_TRUE(log.With("ERR |").empty());
}

TEST_F(ReportHelpers, LogAndReportLogsTwoRecordsAndReportsTheTextsOnTwoLines) {
  log_lines_t log;
  logging::log_and_report_error_with_exception("ab", std::runtime_error("cd"));
  // Logging and reporting together joins the texts with a newline in the report, and logs each one
  // as its own record.
  EXPECT_EQ((lines_t{"ab\ncd"}), reports());
  EXPECT_EQ((lines_t{"         | ERR |ab", "         | ERR |cd"}), log.With(""));
}

TEST_F(ReportHelpers, FormattedFormsUseThePlainFormatter) {
  log_lines_t log;
  // %1 and %2 are replaced by the arguments in order, and the exception text follows on a new
  // line.
  logging::log_and_report_error_with_exception_fmt2("Cannot copy [%1] to [%2].", "a", "b",
                                                    std::runtime_error("disk full"));
  EXPECT_EQ((lines_t{"Cannot copy [a] to [b].\ndisk full"}), reports());
  logging::log_error_with_exception_fmt1("Cannot close GZ archive [%1].", "/var/log/x.gz",
                                         std::runtime_error("no space"));
  logging::log_error_with_exception_fmt1(std::wstring(L"Wide [%1]."), std::wstring(L"w"),
                                         std::runtime_error("why"));
  EXPECT_EQ((lines_t{"         | ERR |Cannot copy [a] to [b].", "         | ERR |disk full",
                     "         | ERR |Cannot close GZ archive [/var/log/x.gz].", "         | ERR |no space",
                     "         | ERR |Wide [w].", "         | ERR |why"}),
            log.With(""));
}

TEST(ReportHelpersLog, WithoutRedirectorsTheReportGoesToTheLogAndTheHelperReturns) {
  log_lines_t log;
  // Without the fixture, no redirector is registered; the text is expected in two log records, and
  // the call must return.
  logging::log_and_report_exception(std::runtime_error("lost report"));
  EXPECT_EQ(2u, log.With("lost report").size());
}

}  // namespace
