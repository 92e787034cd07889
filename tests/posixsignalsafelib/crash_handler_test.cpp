/*
 * Exercises the installed crash handlers by forking a child that sets a log target and a tracer,
 * installs the handlers, and then faults, raises a signal or calls a handler directly. The parent
 * then reads the report the child left behind. A fake tracer script stands in for the stack
 * tracer, so the backtrace section is one predictable line naming the child's pid. The child
 * stores its thread id and pid in files before it crashes. ExpectedReport and ExpectReport read
 * those files back to build their patterns, so they work only after Crash has run. Each report
 * line is matched whole against a regex, with the time, thread and ERR header put in front where a
 * line is headed.
 */
#include "posixsignalsafelib/crash_handler.h"

#include <sys/stat.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/tracer_path.h"
#include "text/system_root.h"

namespace posixsignalsafelib {
namespace {

using posixsignalsafelib_test::CTempDirTest;
using posixsignalsafelib_test::ResetSignalLogTarget;
using posixsignalsafelib_test::SChildResult;
using posixsignalsafelib_test::SplitLines;
using posixsignalsafelib_test::WriteFile;

// Stores through a pointer to address 16, which is unmapped, so the child gets a real SIGSEGV
// whose si_addr the report shows as 0x0000000000000010. Both volatile qualifiers keep the compiler
// from dropping or folding the store.
void WriteThroughAddress16() {
  volatile int* volatile address = reinterpret_cast<int*>(16);
  *address = 0;
}

// Matches the bracketed UTC time stamp, day first and with milliseconds, that opens every headed
// line, including its trailing space.
const char kTimePattern[] = R"(\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} UTC\] )";

// One line of a crash report: the tracer's lines are written without a header.
struct SReportLine {
  // When true, ExpectReport puts the time, thread and tag header before the pattern in text; the
  // tracer's own output is left bare.
  bool headed;
  std::string text;  // a pattern
};

class CrashHandlerTest : public CTempDirTest {
 protected:
  void SetUp() override {
    CTempDirTest::SetUp();
    // The script echoes its own name and its arguments, so the backtrace section becomes the
    // single line "fake-pstack <pid>". It must be executable for the handler to start it.
    m_tracer = Path("fake-pstack");
    WriteFile(m_tracer, "#!/bin/sh\necho \"fake-pstack $*\"\n");
    ASSERT_EQ(chmod(m_tracer.c_str(), 0755), 0);
  }

  // Runs `crash` in a child with `logPath` as the log target and the crash handlers installed. The
  // child leaves its thread id and process id in files before it crashes.
  SChildResult Crash(const std::string& logPath, const std::function<void()>& crash,
                     const char* tracer = nullptr) {
    if (tracer == nullptr) tracer = m_tracer.c_str();
    // The crash happens in a child process, so the test process survives and can inspect the
    // child's exit status, standard error and files.
    return RunInChild([&] {
      ResetSignalLogTarget();
      // An empty logPath leaves no path set and sends the report to standard error. A refused path
      // ends the child with 101, so the failure shows as an exit instead of a crash.
      if (!logPath.empty() && !SetLogFilePath(logPath)) _exit(101);
      SetTracerPathOverride(tracer);
      // These files are written before the crash because the parent can learn the child's thread
      // id and pid only from them, after the child is gone.
      std::ofstream(Path("thread")) << util::get_current_thread_id();
      std::ofstream(Path("pid")) << getpid();
      InstallCrashHandlers();
      crash();
      // This line is reached only if crash() returned without ending the process; 102 tells that
      // case apart from a refused path.
      _exit(102);
    });
  }

  std::string ChildThreadId() { return read_file(Path("thread")); }
  std::string ChildPid() { return read_file(Path("pid")); }

  // The lines of a crash report with the fake tracer, given the three lines after the first.
  std::vector<SReportLine> ExpectedReport(const std::string& infoLines) {
    std::vector<SReportLine> lines = {{true, " Segmentation fault at 0x0000000000000000 0x0000000000000000"}};
    for (const std::string& line : SplitLines(infoLines)) lines.push_back({true, line});
    // There is one line per general register of the platform's ucontext, NGREG in all. Each value
    // is 0x0 or hex without leading zeros.
    for (int i = 0; i < NGREG; ++i) {
      lines.push_back({true, " reg\\[" + std::to_string(i) + "\\]  = 0x(0|[1-9a-f][0-9a-f]*)"});
    }
    lines.push_back({true, " Backtrace:"});
    // Only the fake tracer's line depends on the child's pid, so this needs the pid file that
    // Crash left.
    lines.push_back({false, "fake-pstack " + ChildPid()});
    lines.push_back({true, " End of stack trace\\."});
    return lines;
  }

  // Checks `text` line by line against `expected`; headed lines carry the child's thread id and
  // the ERR tag for `signalName`.
  void ExpectReport(const std::string& text, const std::string& signalName,
                    const std::vector<SReportLine>& expected, const std::string& prefix = "") {
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // A prefix adds one unheaded line before the report. Any extra or missing line fails here,
    // before lines are indexed.
    ASSERT_EQ(lines.size(), expected.size() + (prefix.empty() ? 0 : 1)) << text;
    size_t first = 0;
    if (!prefix.empty()) {
      EXPECT_EQ(lines[0], prefix);
      first = 1;
    }
    // The header ends in ". " and most expected texts start with a space, so headed lines read,
    // for example, "ERR|SIGSEGV.  Backtrace:" with two spaces.
    const std::string header =
        std::string(kTimePattern) + "<" + ChildThreadId() + "> sig  \\| ERR\\|" + signalName + "\\. ";
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::string pattern = (expected[i].headed ? header : "") + expected[i].text;
      EXPECT_TRUE(std::regex_match(lines[first + i], std::regex(pattern)))
          << lines[first + i] << "\nvs " << pattern;
    }
  }

  std::string m_tracer;
};

TEST_F(CrashHandlerTest, SegmentationFaultIsReportedAndEndsTheProcessBySigsegv) {
  const std::string log = Path("crash.log");
  const SChildResult result = Crash(log, WriteThroughAddress16);
  // The process still dies by SIGSEGV after the report, and a log file that opened leaves standard
  // error empty.
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  EXPECT_EQ(result.standardError, "");

  const std::string text = read_file(log);
  ExpectReport(text, "SIGSEGV",
               ExpectedReport(" info.si_errno = 0\n"
                              " info.si_code  = 1\n"
                              " info.si_addr  = 0x0000000000000010\n"));
#if defined(__x86_64__)
  // The registers come in the platform's order: the trap number and error code of the page fault.
  const auto lines = SplitLines(text);
  EXPECT_NE(lines.at(4 + REG_TRAPNO).find(" reg[20]  = 0xe"), std::string::npos) << lines.at(4 + REG_TRAPNO);
  EXPECT_NE(lines.at(4 + REG_ERR).find(" reg[19]  = 0x6"), std::string::npos) << lines.at(4 + REG_ERR);
#endif
}

TEST_F(CrashHandlerTest, IllegalInstructionIsReportedAndEndsTheProcessBySigsegv) {
  const std::string log = Path("crash.log");
  const SChildResult result = Crash(log, [] { raise(SIGILL); });
  // A SIGILL report also ends the process by SIGSEGV, not by SIGILL.
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;

  // raise() fills the sender fields, which si_addr overlays; only the code is fixed.
  ExpectReport(read_file(log), "SIGILL",
               ExpectedReport(" info.si_errno = 0\n"
                              " info.si_code  = -6\n"
                              " info.si_addr  = 0x[0-9a-f]{16}\n"));
}

TEST_F(CrashHandlerTest, OtherSignalsAreRaisedAgainForTheirDefaultAction) {
  struct Case {
    std::function<void()> handle;
    int signal;
    std::string name;
  };
  // Both handlers are called directly in the child with no real signal pending, and
  // CrashSignalHandler gets null info and context. Each writes one headed line, and the child then
  // dies by that same signal.
  const Case cases[] = {
      {[] { DefaultSignalHandler(SIGTERM); }, SIGTERM, "SIGTERM"},
      {[] { CrashSignalHandler(SIGUSR1, nullptr, nullptr); }, SIGUSR1, "SIGUSR1"},
  };
  for (const Case& c : cases) {
    // A separate log per case keeps the second report from being appended to the first.
    const std::string log = Path("crash-" + c.name + ".log");
    const SChildResult result = Crash(log, c.handle);
    ASSERT_TRUE(result.KilledBy(c.signal)) << c.name << " " << result.status;
    ExpectReport(read_file(log), c.name,
                 {{true, "Signal received\\. Raising signal for default handling\\."}});
  }
}

TEST_F(CrashHandlerTest, WithoutLogPathTheReportGoesToStandardError) {
  const SChildResult result = Crash("", WriteThroughAddress16);
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;

  std::vector<SReportLine> expected = ExpectedReport(
      " info.si_errno = 0\n"
      " info.si_code  = 1\n"
      " info.si_addr  = 0x0000000000000010\n");
  // The tracer's child opens the log again and says so before its trace; nothing has a header.
  const auto backtrace = expected.end() - 2;
  expected.insert(backtrace, {false, "Couldn't open log file: "});
  for (auto& line : expected) line.headed = false;
  ExpectReport(result.standardError, "SIGSEGV", expected, "Couldn't open log file: ");
  // rfind('[', 0) == 0 tests for a leading '[', so this proves no line on standard error carries a
  // time stamp header.
  for (const std::string& line : SplitLines(result.standardError)) EXPECT_NE(line.rfind('[', 0), 0u) << line;
}

TEST_F(CrashHandlerTest, SymbolicLinkAsLogIsRefusedAndItsTargetKept) {
  WriteFile(Path("target.log"), "before\n");
  // link.log points at target.log. Links are not followed unless that is asked for, so the handler
  // must refuse this log.
  ASSERT_EQ(symlink(Path("target.log").c_str(), Path("link.log").c_str()), 0);

  const SChildResult result = Crash(Path("link.log"), WriteThroughAddress16);
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  EXPECT_EQ(result.standardError.rfind("Couldn't open log file: " + Path("link.log") + "\n", 0), 0u)
      << result.standardError;
  // The target keeps its content, so nothing was written through the link.
  EXPECT_EQ(read_file(Path("target.log")), "before\n");
}

TEST_F(CrashHandlerTest, MissingTracerIsReportedAndTheReportStillEnds) {
  const std::string log = Path("crash.log");
  // The override names a file that does not exist, so starting the tracer fails.
  const SChildResult result = Crash(log, WriteThroughAddress16, Path("no-such-pstack").c_str());
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  const auto lines = SplitLines(read_file(log));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[lines.size() - 3].find("ERR|SIGSEGV.  Backtrace:"), std::string::npos)
      << lines[lines.size() - 3];
  // The message names /bin/pstack even though the override path was run; errno 2 is ENOENT.
  EXPECT_NE(lines[lines.size() - 2].find("ERR|SIGSEGV. execl /bin/pstack call failed, errno: 2"),
            std::string::npos)
      << lines[lines.size() - 2];
  EXPECT_NE(lines.back().find("ERR|SIGSEGV.  End of stack trace."), std::string::npos) << lines.back();
}

TEST_F(CrashHandlerTest, StandInTracerOfTheSystemRootPrintsTheTrace) {
  const std::string standIn = util::system_path("/bin/pstack");
  // The test is skipped where nothing executable lives at the system-root form of the tracer's
  // path.
  if (access(standIn.c_str(), X_OK) != 0) GTEST_SKIP() << "no stand-in tracer at " << standIn;

  const std::string log = Path("crash.log");
  // No override: the product's own path.
  const SChildResult result = RunInChild([&] {
    ResetSignalLogTarget();
    SetLogFilePath(log);
    std::ofstream(Path("pid")) << getpid();
    InstallCrashHandlers();
    WriteThroughAddress16();
  });
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  const std::string text = read_file(log);
  const size_t begin = text.find(" Backtrace:\n");
  const size_t end = text.rfind(" End of stack trace.\n");
  ASSERT_NE(begin, std::string::npos) << text;
  ASSERT_NE(end, std::string::npos) << text;
  // The slice starts at " Backtrace:" and stops before the end marker, so trace[0] is the opening
  // marker and trace[1] is the tracer's first line.
  const std::vector<std::string> trace = SplitLines(text.substr(begin, end - begin));
  ASSERT_GE(trace.size(), 3u) << text;
  // The stand-in names the process first, then gives gdb's frames or says that it has no tracer or
  // that its tracer gave none in time (gdb may wait without end on a sanitizer's runtime thread).
  EXPECT_EQ(trace[1].rfind(ChildPid() + ":\t", 0), 0u) << trace[1];
  bool framesOrNotice = false;
  for (const std::string& line : trace) {
    framesOrNotice = framesOrNotice || line.rfind("#0 ", 0) == 0 ||
                     line == "pstack: no tracer available (gdb is not installed)" ||
                     line == "pstack: the tracer gave no stacks within 20 seconds";
  }
  EXPECT_TRUE(framesOrNotice) << text;
}

TEST_F(CrashHandlerTest, PathOf1023CharactersIsUsedWholeAndALongerOneRefused) {
  // Nested folders bring the path to exactly 1023 characters.
  std::string folder = m_dir;
  // Each pass adds 201 characters: a slash and a 200-character folder name. The loop stops once
  // 763 or more characters are used, and the file name then takes what is left up to 1023.
  while (folder.size() < 1023 - 260) {
    folder += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  // The minus 1 accounts for the slash before the file name.
  const std::string log = folder + "/" + std::string(1023 - folder.size() - 1, 'l');
  ASSERT_EQ(log.size(), 1023u);
  const std::string tooLong = log + "x";

  const SChildResult result = RunInChild([&] {
    ResetSignalLogTarget();
    SetTracerPathOverride(m_tracer.c_str());
    if (!SetLogFilePath(log)) _exit(101);
    // One character more must be refused, and the earlier path must stay set, as the next check
    // confirms.
    if (SetLogFilePath(tooLong)) _exit(102);
    if (GetLogFilePath() == nullptr || GetLogFilePath() != log) _exit(103);
    InstallCrashHandlers();
    WriteThroughAddress16();
  });
  ASSERT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  // An empty standard error shows that the whole 1023-character path was opened. The report's
  // si_addr line is then found in that file.
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(read_file(log).find(" info.si_addr  = 0x0000000000000010\n"), std::string::npos);
}

}  // namespace
}  // namespace posixsignalsafelib
