/*
 * Tests CSignalSafeLogWriter, which is built for one signal and appends lines to a log file. When
 * no path is given or the file cannot be opened, it writes to standard error instead, after a
 * notice. Headed lines carry a UTC time, the writing thread's id, a level tag and the signal's
 * name. Numbers, sender records, the sender's command line and a tracer's backtrace all go through
 * the same writer until Close. Tests that touch process-wide state or standard error run in a
 * child, and BacktraceTest points the shared log target and tracer overrides at the test folder
 * and restores them afterwards.
 */
#include "posixsignalsafelib/signal_safe_log_writer.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <string>

#include "base/process_clock.h"
#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/tracer_path.h"

namespace posixsignalsafelib {
namespace {

using posixsignalsafelib_test::CTempDirTest;
using posixsignalsafelib_test::SplitLines;
using posixsignalsafelib_test::WriteFile;

// CLOCK_REALTIME is the clock the writer's time stamps come from, so its seconds can bound them.
time_t RealtimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// The header of a line written by this thread at `tag` for `signalName`, as a pattern.
std::string HeaderPattern(const std::string& tag, const std::string& signalName) {
  // The pipe in a tag such as "ERR|" is escaped so the regex takes it literally. The thread id is
  // the calling thread's, so the pattern fits only lines written in this same thread.
  return R"(\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} UTC\] <)" +
         std::to_string(util::get_current_thread_id()) + R"(> sig  \| )" +
         std::regex_replace(tag, std::regex(R"(\|)"), R"(\|)") + signalName + R"(\. )";
}

class SignalSafeLogWriterTest : public CTempDirTest {
 protected:
  // The bytes that `operation` leaves in a fresh log written for SIGSEGV.
  std::string LogOf(const std::function<void(CSignalSafeLogWriter&)>& operation) {
    // Each call writes to its own numbered file, so no call sees an earlier call's bytes.
    const std::string log = Path("log." + std::to_string(++m_logs));
    CSignalSafeLogWriter writer(log.c_str(), false, SIGSEGV);
    operation(writer);
    writer.Close();
    return read_file(log);
  }

  int m_logs = 0;
};

TEST_F(SignalSafeLogWriterTest, NewLogIsCreatedWithMode0664UnderUmaskZero) {
  const std::string log = Path("crash.log");
  // umask is process-wide, so it is changed only in a child. With a zero umask, the file's mode
  // shows exactly the mode the writer asks for.
  const auto result = RunInChild([&] {
    umask(0);
    CSignalSafeLogWriter writer(log.c_str(), false, SIGSEGV);
    writer.Write("x", kSignalLogError, true, true);
    writer.Close();
  });
  ASSERT_TRUE(result.ExitedWith(0));
  struct stat info;
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(result.standardError, "");
}

TEST_F(SignalSafeLogWriterTest, WithoutPathEveryTextGoesToStandardErrorWithoutHeaders) {
  const auto result = RunInChild([] {
    // A null path leaves only standard error. The writer first says it could not open the log,
    // with an empty name, writes no headers, and WriteHeader adds nothing.
    CSignalSafeLogWriter writer(nullptr, false, SIGSEGV);
    writer.Write("Signal received.", kSignalLogError, true, true);
    writer.WriteWithNumber("Fork call failed, errno: ", 11, kSignalLogError);
    writer.WriteHeader(kSignalLogError);
    writer.WriteHex(16, true);
    writer.Close();
  });
  ASSERT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(result.standardError,
            "Couldn't open log file: \n"
            "Signal received.\n"
            "Fork call failed, errno: 11\n"
            "0x0000000000000010\n");
}

TEST_F(SignalSafeLogWriterTest, LogThatCannotBeOpenedIsNamedOnStandardError) {
  WriteFile(Path("target.log"), "before\n");
  ASSERT_EQ(symlink(Path("target.log").c_str(), Path("link.log").c_str()), 0);
  struct Case {
    std::string path;
    bool follow;
    bool opens;
  };
  // A link is refused unless following is asked for, and a path in a missing folder fails too.
  // With following on, the line is appended to the link's target.
  const Case cases[] = {
      {Path("link.log"), false, false},
      {Path("missing/crash.log"), false, false},
      {Path("link.log"), true, true},
  };
  for (const Case& c : cases) {
    const auto result = RunInChild([&] {
      CSignalSafeLogWriter writer(c.path.c_str(), c.follow, SIGSEGV);
      writer.Write("after", kSignalLogError, false, true);
      writer.Close();
    });
    ASSERT_TRUE(result.ExitedWith(0)) << c.path;
    if (c.opens) {
      EXPECT_EQ(result.standardError, "") << c.path;
      EXPECT_EQ(read_file(Path("target.log")), "before\nafter\n");
    } else {
      // The failure notice names the path, and the text then goes to standard error.
      EXPECT_EQ(result.standardError, "Couldn't open log file: " + c.path + "\nafter\n") << c.path;
      EXPECT_EQ(read_file(Path("target.log")), "before\n") << c.path;
    }
  }
}

TEST_F(SignalSafeLogWriterTest, CloseGivesTheInterruptedCodeItsErrnoBack) {
  // errno set before the writer starts must survive its failed opens, both with a log file and
  // without one.
  for (const std::string& path : {Path("crash.log"), Path("missing/crash.log")}) {
    const auto result = RunInChild([&] {
      errno = EINTR;
      CSignalSafeLogWriter writer(path.c_str(), false, SIGSEGV);
      writer.WriteSenderCommandLine(0);  // fails to open a file of its own
      writer.Close();
      _exit(errno == EINTR ? 0 : 1);
    });
    EXPECT_TRUE(result.ExitedWith(0)) << path;
  }
}

TEST_F(SignalSafeLogWriterTest, HeaderCarriesUtcTimeThreadLevelTagAndSignalName) {
  struct Case {
    int level;
    int signal;
    std::string tag;
    std::string name;
  };
  // The info level has no tag, and signal 0 has no name, so it shows as UNKNOWN.
  const Case cases[] = {
      {kSignalLogDebug, SIGSEGV, "DBG|", "SIGSEGV"}, {kSignalLogTrace, SIGILL, "TRC|", "SIGILL"},
      {kSignalLogInfo, SIGUSR1, "", "SIGUSR1"},      {kSignalLogWarning, SIGIO, "WARN|", "SIGIO/SIGPOLL"},
      {kSignalLogError, 0, "ERR|", "UNKNOWN"},
  };
  for (const Case& c : cases) {
    const std::string log = Path("header.log");
    unlink(log.c_str());
    // The writer reads CLOCK_REALTIME; time() reads a coarser clock that can still show the previous
    // second just after the tick, so the bounds come from the writer's own clock.
    const time_t before = RealtimeSeconds();
    CSignalSafeLogWriter writer(log.c_str(), false, c.signal);
    writer.Write("text", c.level, true, true);
    writer.Close();
    const time_t after = RealtimeSeconds();

    const std::string text = read_file(log);
    EXPECT_TRUE(std::regex_match(text, std::regex(HeaderPattern(c.tag, c.name) + "text\n"))) << text;
    // The clock part is UTC, to the second.
    bool matched = false;
    // Any second between the two clock reads is accepted, since the write can fall on either side
    // of a tick.
    for (time_t t = before; t <= after; ++t) {
      tm utc;
      gmtime_r(&t, &utc);
      char expected[32];
      strftime(expected, sizeof(expected), "[%d.%m.%Y %H:%M:%S.", &utc);
      matched = matched || text.compare(0, strlen(expected), expected) == 0;
    }
    EXPECT_TRUE(matched) << text;
  }
}

TEST_F(SignalSafeLogWriterTest, NumbersWithoutHeader) {
  struct Case {
    std::function<void(CSignalSafeLogWriter&)> operation;
    std::string expected;
  };
  // WriteRegisterValue prints bare lowercase hex without padding, while WriteHex adds 0x and pads
  // to 16 digits. The bool argument of each decides whether a newline follows.
  const Case cases[] = {
      {[](CSignalSafeLogWriter& w) { w.WriteRegisterValue(0); }, "0\n"},
      {[](CSignalSafeLogWriter& w) { w.WriteRegisterValue(1ULL << 63); }, "8000000000000000\n"},
      {[](CSignalSafeLogWriter& w) { w.WriteRegisterValue(0x7ffd1234abcdULL); }, "7ffd1234abcd\n"},
      {[](CSignalSafeLogWriter& w) { w.WriteHex(16, true); }, "0x0000000000000010\n"},
      {[](CSignalSafeLogWriter& w) { w.WriteHex(UINT64_MAX, false); }, "0xffffffffffffffff"},
      {[](CSignalSafeLogWriter& w) { w.WriteDecimal(-42, false); }, "-42"},
      {[](CSignalSafeLogWriter& w) { w.WriteDecimal(INT_MIN, true); }, "-2147483648\n"},
      {[](CSignalSafeLogWriter& w) { w.Write("a", kSignalLogError, false, false); }, "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogOf(c.operation), c.expected);
}

TEST_F(SignalSafeLogWriterTest, WriteWithNumberIsOneHeadedLine) {
  const std::string text = LogOf([](CSignalSafeLogWriter& w) {
    // The number is printed signed, in decimal, right after the text on one headed line.
    w.WriteWithNumber("waitpid call failed, errno: ", -10, kSignalLogError);
  });
  EXPECT_TRUE(std::regex_match(
      text, std::regex(HeaderPattern("ERR|", "SIGSEGV") + "waitpid call failed, errno: -10\n")))
      << text;
}

TEST_F(SignalSafeLogWriterTest, SignalInfoShowsTheRecordsOwnSignal) {
  siginfo_t info;
  memset(&info, 0, sizeof(info));
  info.si_signo = SIGUSR1;
  info.si_code = SI_QUEUE;
  info.si_pid = 4321;
  info.si_uid = 1000;
  // The header names the writer's signal, SIGTERM, while the record shows its own si_signo, 10
  // (SIGUSR1 on Linux), and code -1 (SI_QUEUE). A null record prints as all zeros.
  const std::string header = HeaderPattern("", "SIGTERM");

  const std::string log = Path("info.log");
  CSignalSafeLogWriter writer(log.c_str(), false, SIGTERM);
  writer.WriteSignalInfo(&info);
  writer.WriteSignalInfo(nullptr);
  writer.Close();
  const std::string text = read_file(log);
  EXPECT_TRUE(std::regex_match(
      text, std::regex(header + R"(Received signal \[10\] from uid \[1000\], PID \[4321\], code \[-1\]\n)" +
                       header + R"(Received signal \[0\] from uid \[0\], PID \[0\], code \[0\]\n)")))
      << text;
}

TEST_F(SignalSafeLogWriterTest, SenderCommandLineOfTheKernelDoesNotExist) {
  // Pid 0 has no process entry to read, so the writer says the command line doesn't exist.
  const std::string text = LogOf([](CSignalSafeLogWriter& w) { w.WriteSenderCommandLine(0); });
  EXPECT_TRUE(
      std::regex_match(text, std::regex(HeaderPattern("", "SIGSEGV") +
                                        "cmdline of the process, that sent the signal doesn't exist\n")))
      << text;
}

TEST_F(SignalSafeLogWriterTest, SenderCommandLineJoinsArgumentsWithSpaces) {
  // A child that sleeps for 30 seconds serves as a sender with a known command line.
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(sleeper, 0);
  // The command line appears once the child has run exec.
  for (int i = 0;
       i < 500 && read_file("/proc/" + std::to_string(sleeper) + "/cmdline") != std::string("sleep\0"
                                                                                            "30\0",
                                                                                            9);
       ++i) {
    // The wait lasts at most 500 × 10 ms = 5 seconds for /proc to show the 9 bytes "sleep\0"
    // "30\0" after exec.
    usleep(10000);
  }

  // Each NUL after an argument becomes a space, hence the trailing space after "30" in the
  // expected line.
  const std::string text = LogOf([&](CSignalSafeLogWriter& w) { w.WriteSenderCommandLine(sleeper); });
  // With a null path, the same line goes without a header to standard error, after the notice
  // about the log file.
  const auto result = RunInChild([&] {
    CSignalSafeLogWriter writer(nullptr, false, SIGINT);
    writer.WriteSenderCommandLine(sleeper);
  });
  // The sleeper is killed and reaped so that no stray process outlives the test.
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);

  EXPECT_TRUE(
      std::regex_match(text, std::regex(HeaderPattern("", "SIGSEGV") +
                                        "Commandline of the process, that sent the signal: sleep 30 \n")))
      << text;
  EXPECT_EQ(result.standardError,
            "Couldn't open log file: \nCommandline of the process, that sent the signal: sleep 30 \n");
}

class BacktraceTest : public SignalSafeLogWriterTest {
 protected:
  void SetUp() override {
    SignalSafeLogWriterTest::SetUp();
    // The shared target is saved so that TearDown can put it back; SetLogFilePath then points it
    // at the test folder.
    m_savedTarget = GetSignalLogTarget();
    ASSERT_TRUE(SetLogFilePath(Path("crash.log")));
  }
  void TearDown() override {
    // The overrides are process-wide, so they are cleared before the next test.
    SetTracerPathOverride(nullptr);
    SetTracerTimeLimitOverride(0);
    GetSignalLogTarget() = m_savedTarget;
    SignalSafeLogWriterTest::TearDown();
  }

  // Runs the stack trace of this process into the log and returns the log's lines.
  std::vector<std::string> Backtrace(const char* tracer) {
    SetTracerPathOverride(tracer);
    // EDOM serves as a marker: the check after WriteBacktrace shows that the call leaves errno as
    // it found it.
    errno = EDOM;
    CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), SIGSEGV);
    writer.WriteBacktrace(SIGSEGV);
    EXPECT_EQ(errno, EDOM);
    writer.Close();
    return SplitLines(read_file(Path("crash.log")));
  }

  SSignalLogTarget m_savedTarget;
};

TEST_F(BacktraceTest, TracerOutputGoesUnchangedBetweenTheMarkers) {
  const std::string tracer = Path("fake-pstack");
  WriteFile(tracer, "#!/bin/sh\necho \"fake-pstack $*\"\n");
  ASSERT_EQ(chmod(tracer.c_str(), 0755), 0);

  const auto lines = Backtrace(tracer.c_str());
  ASSERT_EQ(lines.size(), 3u);
  const std::string header = HeaderPattern("ERR|", "SIGSEGV");
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(header + " Backtrace:"))) << lines[0];
  // Nothing forks around this call, so the tracer is handed this test process's pid, and its
  // output is copied without a header.
  EXPECT_EQ(lines[1], "fake-pstack " + std::to_string(getpid()));
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(header + " End of stack trace."))) << lines[2];
}

TEST_F(BacktraceTest, MissingTracerIsReportedAndTheTraceStillEnds) {
  const auto lines = Backtrace(Path("no-such-pstack").c_str());
  ASSERT_EQ(lines.size(), 3u);
  const std::string header = HeaderPattern("ERR|", "SIGSEGV");
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(header + " Backtrace:"))) << lines[0];
  // The failure names /bin/pstack even though the override path was run; errno 2 is ENOENT.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(header + "execl /bin/pstack call failed, errno: 2")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(header + " End of stack trace."))) << lines[2];
}

TEST_F(BacktraceTest, ATracerThatDoesNotEndIsKilledAfterTheTimeLimit) {
  const std::string tracer = Path("hanging-pstack");
  WriteFile(tracer, "#!/bin/sh\nexec sleep 600\n");
  ASSERT_EQ(chmod(tracer.c_str(), 0755), 0);
  // The default limit is 30000 milliseconds. Lowering it to 200 keeps the test short, while the
  // script would sleep for 600 seconds.
  EXPECT_EQ(30000, GetTracerTimeLimit());
  SetTracerTimeLimitOverride(200);

  const auto lines = Backtrace(tracer.c_str());
  ASSERT_EQ(lines.size(), 3u);
  const std::string header = HeaderPattern("ERR|", "SIGSEGV");
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(header + " Backtrace:"))) << lines[0];
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(header + "Stack tracer did not end within 200 milliseconds and was killed\\.")))
      << lines[1];
  // The end marker is still written after the tracer has been killed.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(header + " End of stack trace."))) << lines[2];
}

}  // namespace
}  // namespace posixsignalsafelib
