/*
 * Tests WriteLogHeader and WriteLogLines by capturing log lines through log_lines_t and comparing
 * them whole. The LogHeader fixture installs its own host-name and address sources with
 * set_log_host_sources in SetUp and restores the previous ones in TearDown. A test can therefore
 * replace hostName or ipAddresses before writing the header. opening() builds the expected first
 * lines that several tests share.
 */
#include "logfile/log_header.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "buildinfo/build_info.h"
#include "logging/trace.h"
#include "support/log_lines.h"

namespace {

using lines_t = std::vector<std::string>;

const std::string kRule(84, '=');

// Replaces the host facts for one test.
class LogHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambdas capture this and call the members at each use. A test that reassigns hostName or
    // ipAddresses after SetUp still changes what the header sees.
    previous_ = logging::detail::set_log_host_sources(
        {[this] { return hostName(); }, [this] { return ipAddresses(); }});
  }
  // Putting back the sources saved in SetUp keeps the replacement from leaking into later tests.
  void TearDown() override { logging::detail::set_log_host_sources(previous_); }

  std::function<std::string()> hostName = [] { return std::string("solhost"); };
  std::function<std::vector<std::string>()> ipAddresses = [] {
    return std::vector<std::string>{"10.0.0.5", "fe80::1"};
  };

  // The rule line has nine spaces where the section name would be, while the block lines carry
  // "wdrcommon". The PID, version, edition and build date follow the program name.
  static lines_t opening(const std::string& program) {
    return {"         | " + kRule,
            "wdrcommon| {",
            "wdrcommon|   Oskel Agent for Linux: " + program + ".",
            "wdrcommon|   PID: " + std::to_string(getpid()),
            "wdrcommon|   Version: 13.0.2.29",
            "wdrcommon|   Build edition: standard",
            "wdrcommon|   Build date: " + GetBuildDate().ToString("%d/%m/%Y")};
  }

 private:
  logging::detail::log_host_sources_t previous_;
};

lines_t plus(lines_t lines, const lines_t& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST_F(LogHeader, BlockIdentifiesTheRun) {
  log_lines_t log;
  logging::WriteLogHeader("./oskelinstaller", false);
  EXPECT_EQ(plus(opening("./oskelinstaller"),
                 {"wdrcommon|   hostname: solhost", "wdrcommon|   hostIP", "wdrcommon|     10.0.0.5",
                  "wdrcommon|     fe80::1", "wdrcommon| }"}),
            log.With(""));
}

// Inside a scoped_indent_t, every line of the block moves two spaces deeper. The twelve lines are
// the seven of opening() plus hostname, hostIP, two addresses and the closing brace, so index 9 is
// the first address.
TEST_F(LogHeader, StandsAtTheCallersDepth) {
  log_lines_t log;
  {
    logging::scoped_indent_t indent;
    logging::WriteLogHeader("p", false);
  }
  const lines_t lines = log.With("");
  ASSERT_EQ(12u, lines.size());
  EXPECT_EQ("wdrcommon|   {", lines[1]);
  EXPECT_EQ("wdrcommon|     PID: " + std::to_string(getpid()), lines[3]);
  EXPECT_EQ("wdrcommon|       10.0.0.5", lines[9]);
  EXPECT_EQ("wdrcommon|   }", lines[11]);
}

// Completion mode writes only the plain rule and the 84-character banner, both without a section
// name.
TEST_F(LogHeader, CompletionModeWritesOnlyTheTwoRules) {
  log_lines_t log;
  logging::WriteLogHeader("p", true);
  const std::string completion =
      "============================= BASH COMPLETE MODE ===================================";
  EXPECT_EQ(84u, completion.size());
  EXPECT_EQ((lines_t{"         | " + kRule, "         | " + completion}), log.With(""));
}

TEST_F(LogHeader, HostWithoutAddressesClosesRightAfterHostIp) {
  ipAddresses = [] { return std::vector<std::string>(); };
  log_lines_t log;
  logging::WriteLogHeader("p", false);
  EXPECT_EQ(plus(opening("p"), {"wdrcommon|   hostname: solhost", "wdrcommon|   hostIP", "wdrcommon| }"}),
            log.With(""));
}

// A throwing address source becomes a WARN record with its text on a continuation line, and the
// block is still closed. An empty host name prints as "hostname: " with nothing after it.
TEST_F(LogHeader, FailedAddressCollectionIsAWarningAndTheBlockCloses) {
  ipAddresses = []() -> std::vector<std::string> { throw std::runtime_error("no interfaces"); };
  hostName = [] { return std::string(); };
  log_lines_t log;
  logging::WriteLogHeader("p", false);
  EXPECT_EQ(plus(opening("p"),
                 {"wdrcommon|   hostname: ", "wdrcommon|   hostIP", "wdrcommon| WARN|Failed to take host ip ",
                  "wdrcommon| >>  |no interfaces", "wdrcommon| }"}),
            log.With(""));
}

// A failure in the host name step ends the block early. After the opening lines comes one ERR
// record with the exception text and no closing brace. The next WriteLogLines call then logs
// normally.
TEST_F(LogHeader, OtherFailureEndsTheBlockWithOneErrorRecord) {
  hostName = []() -> std::string { throw std::runtime_error("host facts broke"); };
  log_lines_t log;
  logging::WriteLogHeader("p", false);
  logging::WriteLogLines({"after"});
  EXPECT_EQ(plus(opening("p"), {"         | ERR |host facts broke", "wdrcommon| after"}), log.With(""));
}

// An empty list writes nothing. With several texts, the first stands at the current depth and the
// rest are indented one level deeper.
TEST(LogLines, FirstTextThenTheOthersOneLevelDeeper) {
  log_lines_t log;
  logging::WriteLogLines({});
  logging::WriteLogLines({"one"});
  logging::WriteLogLines({"a", "b", "c"});
  EXPECT_EQ((lines_t{"wdrcommon| one", "wdrcommon| a", "wdrcommon|   b", "wdrcommon|   c"}), log.With(""));
}

}  // namespace
