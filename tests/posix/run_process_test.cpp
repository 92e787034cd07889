/*
 * Tests running child processes: RunProcess with its output, error text, exit code, umask,
 * time-out and output bound; RunProcessLogged, which logs the output and treats error text as a
 * warning or a failure; GetCommandOutput; and LogOpenFilesOfPath. Commands are real shells and
 * small scripts written into the fixture's temporary directory. The RunProcess fixture installs an
 * in-memory log receiver for each test and removes it afterwards, so Lines() holds only that
 * test's record bodies. Failures arrive as exc::runtime_exc_t, whose what() joins the messages
 * with "--tr:", from the most specific, such as the error text or the exec failure, to the command
 * that failed. OpenFilesOfPath narrows PATH to the temporary directory, so the only lsof found is
 * a script the test writes there, or none.
 */
#include "posix/run_process.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "exc/time_is_out_exc.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "posix/child_process_params.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"

namespace {

using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using lines_t = std::vector<std::string>;

// Every record body starts with these blanks; info records follow them directly with the text,
// others with a level tag such as "ERR |" or "WARN|".
const std::string kPrefix = "         | ";

class RunProcess : public ::testing::Test {
 protected:
  RunProcess() { logging::log_t::instance()->set_receiver(receiver); }
  // Resetting to an empty receiver keeps later tests from logging into this test's receiver.
  ~RunProcess() override { logging::log_t::instance()->set_receiver(logging::receiver_ptr_t()); }

  lines_t Lines() const { return record_bodies(*receiver); }

  // An executable shell script in the test's directory.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // Mode 0755 lets exec run the script through its "#!/bin/sh" line.
    chmod(path.c_str(), 0755);
    return path;
  }

  boost::shared_ptr<memory_receiver_t> receiver = boost::make_shared<memory_receiver_t>();
  scoped_temp_dir_t dir;
};

struct SFailure {
  std::string what;
  // -1 marks a run that threw nothing, so the checks on the code fail too.
  int32_t code = -1;
};

SFailure RunFailing(const std::string& path, const std::vector<std::string>& args, std::string& err,
                    std::string& out) {
  try {
    posix::RunProcess(path, args, err, out, 0, std::nullopt, true, true);
  } catch (const exc::runtime_exc_t& e) {
    return SFailure{e.what(), e.get_code()};
  }
  // Without an exception the test fails here, and the empty SFailure makes the message checks fail
  // as well.
  ADD_FAILURE() << "nothing was thrown";
  return SFailure{};
}

TEST_F(RunProcess, ExitCodeWithoutErrorTextBecomesTheMessage) {
  const std::string path = Script("exit3", "exit 3");
  // Both start as "old" to show that a failed run clears them.
  std::string err = "old", out = "old";
  const SFailure failure = RunFailing(path, {}, err, out);
  // With no error text, the exit-code message heads the chain and the command line is traced after
  // it.
  EXPECT_EQ("Child process has failed. Exit code: [3].\n--tr:Failed to run command [" + path +
                "] without arguments.",
            failure.what);
  EXPECT_EQ(3, failure.code);
  EXPECT_EQ("", err);
  EXPECT_EQ("", out);
}

TEST_F(RunProcess, ErrorTextBecomesTheMessageAndTheExitCodeATrace) {
  std::string err, out;
  // "bad" heads the message with its line feed while err gets it trimmed; out keeps "partial",
  // written before the failure.
  const SFailure failure = RunFailing("/bin/sh", {"-c", "printf partial; echo bad >&2; exit 1"}, err, out);
  EXPECT_EQ(
      "bad\n--tr:Child process has failed. Exit code: [1].\n--tr:Failed to run command [/bin/sh] with "
      "arguments.",
      failure.what);
  EXPECT_EQ(1, failure.code);
  EXPECT_EQ("bad", err);
  EXPECT_EQ("partial", out);
}

TEST_F(RunProcess, MissingProgramReportsTheExecFailure) {
  const std::string path = dir.file("absent");
  std::string err, out;
  const SFailure failure = RunFailing(path, {}, err, out);
  // The child's exec failure with errno 2 (ENOENT) also becomes its exit code, 2.
  EXPECT_EQ("Failed to execute [" + path + "] in child process (errno: 2): " + std::strerror(ENOENT) +
                ".\n--tr:Child process has failed. Exit code: [2].\n--tr:Failed to run command [" + path +
                "] without arguments.",
            failure.what);
  EXPECT_EQ(2, failure.code);
}

// Only trailing line feeds go: "l1\nl2\n\n" becomes "l1\nl2", and the blank line inside "e\n\ne"
// stays.
TEST_F(RunProcess, TrailingLineFeedsAreRemovedInnerOnesStay) {
  std::string err, out;
  posix::RunProcess("/bin/sh", {"-c", "printf 'l1\\nl2\\n\\n'; printf 'e\\n\\ne\\n' >&2"}, err, out, 0,
                    std::nullopt, true, true);
  EXPECT_EQ("l1\nl2", out);
  EXPECT_EQ("e\n\ne", err);
  EXPECT_EQ(
      (lines_t{kPrefix + "Creating child process: /bin/sh with arguments: -c, printf 'l1\\nl2\\n\\n'; printf "
                         "'e\\n\\ne\\n' >&2"}),
      Lines());
}

// cat returns only once it reads end of file, so finishing at all shows that its standard input is
// closed.
TEST_F(RunProcess, ChildReadsEndOfFileOnItsStandardInput) {
  std::string err, out = "old";
  // The time-out only keeps a faulty build from hanging the test.
  posix::RunProcess("cat", {}, err, out, 5000, std::nullopt, true, true);
  EXPECT_EQ("", out);
}

TEST_F(RunProcess, ChildWhoseStandardErrorStaysOpenEndsAtItsExitWithinTheTimeOut) {
  std::string err, out;
  const auto start = std::chrono::steady_clock::now();
  // The background sleep holds the standard-error pipe open long after the shell has gone.
  posix::RunProcess("/bin/sh", {"-c", "sleep 5 >/dev/null & printf 'out\\r\\n'; printf 'err\\n' >&2"}, err,
                    out, 10000, std::nullopt, true, true);
  EXPECT_EQ("out", out);
  EXPECT_EQ("err", err);
  // Far under the five-second sleep: the run ends when the shell exits, not when the pipe closes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST_F(RunProcess, UmaskAndCommandLoggingAreHandedToTheChild) {
  std::string err, out;
  // The shell prints umask 027 as "0027"; false suppresses the "Creating child process" line, so
  // nothing is logged.
  posix::RunProcess("/bin/sh", {"-c", "umask"}, err, out, 0, 027, false, true);
  EXPECT_EQ("0027", out);
  EXPECT_EQ(lines_t{}, Lines());
}

TEST_F(RunProcess, TimeOutTerminatesTheChildAndLogsItsEndFirst) {
  std::string err, out = "old";
  const auto start = std::chrono::steady_clock::now();
  try {
    posix::RunProcess("sleep", {"60"}, err, out, 250, std::nullopt, true, true);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const exc::CTimeIsOutExc& e) {
    EXPECT_EQ("Child process wait timeout.\n--tr:Failed to run command [sleep] with arguments.",
              std::string(e.what()));
  }
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Three polls of 100 ms, then the end that the time-out's signal brings: far short of the child's own
  // end, half of which is more than a sanitizer on a loaded machine ever adds.
  EXPECT_GE(elapsedMs, 280);
  EXPECT_LT(elapsedMs, 30000);
  EXPECT_EQ("old", out);
  const lines_t lines = Lines();
  // Only the middle line, the report of SIGTERM (15) from the time-out, is pinned.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(kPrefix + "ERR |Child process has been terminated by signal [15].", lines[1]);
}

// Under a bound of 8 bytes, a text of 8 bytes with its carriage returns and line feeds comes back as
// without one; a longer text on either stream comes back empty and fails, ahead of the exit code,
// once the tool has written all it had to write, however much that is.
TEST_F(RunProcess, AStreamLongerThanTheBoundIsReadToItsEndAndFails) {
  // The script's EXIT trap creates this file; removing it after each case proves the tool ran to
  // its end and clears it for the next.
  const std::string ended = dir.file("ended");
  struct Case {
    std::string body;
    std::string out;
    std::string err;
    // Empty: no failure.
    std::string failedStream;
  } const cases[] = {
      {"printf '123\\r\\n67\\n'; printf '12345678' >&2", "123\n67", "12345678", ""},
      {"printf 'ab\\000cdefghijk'", "ab", "", ""},
      {"printf '1234\\r\\n678\\n'; printf err >&2", "", "err", "standard output"},
      {"printf out; printf '123456789' >&2; exit 3", "out", "", "standard error"},
      {"head -c 1000000 /dev/zero | tr '\\000' x; head -c 1000000 /dev/zero | tr '\\000' y >&2", "", "",
       "standard output"},
  };
  // Byte counts against the bound of 8: "123\r\n67\n" and "12345678" are 8 each and pass; after a
  // NUL nothing is kept or counted, so "ab" passes; "1234\r\n678\n" is 10 and fails on standard
  // output; "123456789" is 9 and fails on standard error, although the tool also exits with 3.
  for (const Case& c : cases) {
    const std::string path = Script("tool", "trap ': > " + ended + "' EXIT\n" + c.body);
    // The arguments "a" and "b" appear in the failure message as "a, b".
    posix::SChildProcessParams params(std::vector<std::string>{"a", "b"}, logging::default_section());
    params.SetOutputBound(8);
    std::string err = "old", out = "old";
    std::string what;
    try {
      posix::RunProcess(path, params, err, out, 0);
    } catch (const exc::runtime_exc_t& e) {
      what = e.what();
    }
    // An empty failedStream means the run must not throw, so `what` stays empty.
    const std::string expected = c.failedStream.empty()
                                     ? ""
                                     : "The " + c.failedStream + " of command [" + path +
                                           " a, b] is longer than [8] bytes.\n--tr:Failed to run command [" +
                                           path + "] with arguments.";
    EXPECT_EQ(expected, what) << c.body;
    EXPECT_EQ(c.out, out) << c.body;
    EXPECT_EQ(c.err, err) << c.body;
    EXPECT_TRUE(boost::filesystem::remove(ended)) << c.body;
  }
}

TEST_F(RunProcess, LoggedRunLogsOutputAndWarnsAboutErrorText) {
  const std::string out = posix::RunProcessLogged(
      "/bin/sh", {"-c", "printf 'o1\\no2\\n'; printf 'warn\\n' >&2"}, false, 0, std::nullopt, true, true);
  EXPECT_EQ("o1\no2", out);
  EXPECT_EQ(
      (lines_t{kPrefix + "Running [/bin/sh]",
               kPrefix + "  Creating child process: /bin/sh with arguments: -c, printf 'o1\\no2\\n'; printf "
                         "'warn\\n' >&2",
               kPrefix + "  o1", kPrefix + "  o2", kPrefix + "WARN|warn"}),
      Lines());
}

TEST_F(RunProcess, LoggedRunCanTreatErrorTextAsFailure) {
  try {
    // True turns error text into the exception's message; the creation line is not logged because
    // the sixth argument is false.
    posix::RunProcessLogged("/bin/sh", {"-c", "printf warn >&2"}, true, 0, std::nullopt, false, true);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ("warn", std::string(e.what()));
  }
  EXPECT_EQ((lines_t{kPrefix + "Running [/bin/sh]", kPrefix + "Running [/bin/sh] Failed."}), Lines());
}

TEST_F(RunProcess, LoggedRunOfAFailingToolEndsItsTraceFailed) {
  const std::string path = Script("fails", "echo broken >&2; exit 5");
  try {
    posix::RunProcessLogged(path, {"a"}, false, 0, std::nullopt, false, true);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ("broken\n--tr:Child process has failed. Exit code: [5].\n--tr:Failed to run command [" + path +
                  "] with arguments.",
              std::string(e.what()));
    EXPECT_EQ(5, e.get_code());
  }
  // Only the start and the "Failed." end are logged; the exception carries the error text, exit
  // code and command.
  EXPECT_EQ((lines_t{kPrefix + "Running [" + path + "]", kPrefix + "Running [" + path + "] Failed."}),
            Lines());
}

TEST(CommandOutput, IsTheCommandsStandardOutputByteForByte) {
  struct Case {
    std::string command;
    std::string output;
  };
  const Case cases[] = {
      {"printf x", "x"},
      {"true", ""},
      {"printf 'a\\000b\\r\\n'", std::string("a\0b\r\n", 5)},
      {"printf out; exit 3", "out"},
  };
  // No trimming here: NUL, carriage return and line feed survive, and a non-zero exit still
  // returns the output.
  for (const Case& c : cases) EXPECT_EQ(c.output, posix::GetCommandOutput(c.command)) << c.command;
}

class OpenFilesOfPath : public RunProcess {
 protected:
  // Only the test's directory on PATH: lsof is whatever the test puts there.
  OpenFilesOfPath() : m_oldPath(getenv("PATH") ? getenv("PATH") : "") {
    // Overwrites PATH with the temporary directory; the destructor puts the saved value back.
    setenv("PATH", dir.path().c_str(), 1);
  }
  ~OpenFilesOfPath() override { setenv("PATH", m_oldPath.c_str(), 1); }

  std::string m_oldPath;
};

TEST_F(OpenFilesOfPath, EmptyPathRunsNothing) {
  // An empty path runs nothing, not even lsof, and logs nothing.
  posix::LogOpenFilesOfPath("");
  EXPECT_EQ(lines_t{}, Lines());
}

TEST_F(OpenFilesOfPath, MissingLsofIsAWarningAndThePathNeverReachesAShell) {
  const std::string marker = dir.file("marker");
  // If the path passed through a shell, the command substitution would create the marker; its
  // absence shows lsof gets it as a plain argument.
  const std::string path = "/tmp/x$(touch " + marker + ")";
  posix::LogOpenFilesOfPath(path);
  EXPECT_FALSE(boost::filesystem::exists(marker));
  const lines_t lines = Lines();
  // Seven lines: the run, the creation line and its failure, then a warning followed by the
  // exception's three messages, each marked ">>  |".
  ASSERT_EQ(7u, lines.size());
  EXPECT_EQ(kPrefix + "Running [lsof]", lines[0]);
  // "--" ends lsof's options, so a path starting with "-" is not read as a flag.
  EXPECT_EQ(kPrefix + "  Creating child process: lsof with arguments: --, " + path, lines[1]);
  EXPECT_EQ(kPrefix + "Running [lsof] Failed.", lines[2]);
  EXPECT_EQ(kPrefix + "WARN|Failed to run lsof for path: [" + path + "].", lines[3]);
  EXPECT_EQ(
      kPrefix + ">>  |Failed to execute [lsof] in child process (errno: 2): " + std::strerror(ENOENT) + ".",
      lines[4]);
  EXPECT_EQ(kPrefix + ">>  |--tr:Child process has failed. Exit code: [2].", lines[5]);
  EXPECT_EQ(kPrefix + ">>  |--tr:Failed to run command [lsof] with arguments.", lines[6]);
}

TEST_F(OpenFilesOfPath, LsofOutputIsLogged) {
  // The script prints each argument on its own line, so the log shows exactly what lsof received.
  Script("lsof", "printf '%s\\n' \"$@\"");
  const std::string marker = dir.file("marker");
  const std::string path = "-x $(touch " + marker + ")";
  posix::LogOpenFilesOfPath(path);
  EXPECT_FALSE(boost::filesystem::exists(marker));
  EXPECT_EQ((lines_t{kPrefix + "Running [lsof]",
                     kPrefix + "  Creating child process: lsof with arguments: --, " + path, kPrefix + "  --",
                     kPrefix + "  " + path}),
            Lines());
}

}  // namespace
