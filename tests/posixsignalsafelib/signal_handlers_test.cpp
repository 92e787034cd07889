#include "posixsignalsafelib/signal_handlers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/tracer_path.h"

namespace posixsignalsafelib {
namespace {

using posixsignalsafelib_test::SChildResult;
using posixsignalsafelib_test::SplitLines;
using posixsignalsafelib_test::WriteFile;

using handler_t = void (*)(int, siginfo_t*, void*);

// The lines of a signal log with each header's time stamp, thread and section cut off, so that a line
// reads "SIGINT. <text>" (or "ERR|SIGINT. <text>"); lines without a header stay as they are.
std::vector<std::string> LogBodies(const std::string& text) {
  static const std::regex header(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} UTC\] <\d+> sig  \| )");
  std::vector<std::string> bodies;
  for (const std::string& line : SplitLines(text)) bodies.push_back(std::regex_replace(line, header, ""));
  return bodies;
}

// What this process's command line looks like in the log: its NUL separators as spaces.
std::string OwnCommandLine() {
  std::string line = read_file("/proc/self/cmdline");
  for (char& c : line) {
    if (c == '\0') c = ' ';
  }
  return line;
}

// The two lines that every handler but the stop handler writes first, for a signal this process sent.
std::vector<std::string> SenderLines(const std::string& name, int signal) {
  return {name + ". Received signal [" + std::to_string(signal) + "] from uid [" + std::to_string(getuid()) +
              "], PID [" + std::to_string(getpid()) + "], code [0]",
          name + ". Commandline of the process, that sent the signal: " + OwnCommandLine()};
}

class SignalHandlersTest : public posixsignalsafelib_test::CTempDirTest {
 protected:
  // In a fresh child that has published no sync point: installs `handler` for `signal`, with the log
  // and the child's standard output in the test's folder, and waits, with the signal blocked until
  // then, until the parent has sent it. Then the child exits with 0, unless the handler ended it.
  SChildResult SentByTheParent(int signal, handler_t handler) {
    return RunInChildWhenReady(
        [&](const std::function<void()>& ready) {
          posixsignalsafelib_test::ResetSignalLogTarget();
          posixsignalsafelib_test::NoCoreDump();
          SetLogFilePath(Path("signals.log"));
          SetTracerPathOverride(m_tracer.c_str());
          const int out = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          if (out < 0 || dup2(out, 1) < 0) _exit(100);
          posixsignalsafelib_test::InstallSigInfoHandler(signal, handler);
          sigset_t blocked;
          sigemptyset(&blocked);
          sigaddset(&blocked, signal);
          sigset_t before;
          sigprocmask(SIG_BLOCK, &blocked, &before);
          sigset_t waiting = before;
          sigdelset(&waiting, signal);
          ready();
          sigsuspend(&waiting);
          // A fatal handler has raised the signal again; it is held back until the mask is restored.
          sigprocmask(SIG_SETMASK, &before, nullptr);
        },
        [signal](pid_t child) { kill(child, signal); });
  }

  void SetUp() override {
    CTempDirTest::SetUp();
    m_tracer = Path("fake-pstack");
    WriteFile(m_tracer, "#!/bin/sh\necho \"fake-pstack $*\"\n");
    ASSERT_EQ(chmod(m_tracer.c_str(), 0755), 0);
  }

  std::string m_tracer;
};

TEST_F(SignalHandlersTest, WithoutAPublishedSyncPointTheRequestIsReportedAndDropped) {
  struct Case {
    handler_t handler;
    int signal;
    std::string name;
    bool senderLines;
    std::string last;  // the line after the sender lines, if any
    std::string standardOutput;
  };
  const Case cases[] = {
      {CtrlCSignalHandler, SIGINT, "SIGINT", true,
       "SIGINT. Sync point with Posix Ctrl-C thread is unavailable.", "POSIX: Received CTRL-C signal.\n"},
      {ShutdownSignalHandler, SIGTERM, "SIGTERM", true,
       "SIGTERM. Sync point with Posix Ctrl-C thread is unavailable.", ""},
      {StopSignalHandler, SIGUSR1, "SIGUSR1", false,
       "SIGUSR1. Sync point with Posix Ctrl-C thread is unavailable. Stop signal will be dropped.", ""},
      {TerminateSignalHandler, SIGTERM, "SIGTERM", true, "", ""},
  };
  for (const Case& c : cases) {
    unlink(Path("signals.log").c_str());
    const SChildResult result = SentByTheParent(c.signal, c.handler);
    EXPECT_TRUE(result.ExitedWith(0)) << c.name << " " << result.status << " " << result.standardError;
    std::vector<std::string> expected;
    if (c.senderLines) expected = SenderLines(c.name, c.signal);
    if (!c.last.empty()) expected.push_back(c.last);
    EXPECT_EQ(expected, LogBodies(read_file(Path("signals.log")))) << c.name;
    EXPECT_EQ(c.standardOutput, read_file(Path("stdout"))) << c.name;
  }
}

TEST_F(SignalHandlersTest, ExitAndFatalHandlersEndTheProcessAfterLogging) {
  struct Case {
    handler_t handler;
    int signal;
    std::string name;
    bool killed;  // by the signal itself; else exit status 1
    std::vector<std::string> afterSenderLines;
  };
  const Case cases[] = {
      {ExitSignalHandler, SIGXCPU, "SIGXCPU", false, {}},
      {ExitSignalHandler, SIGXFSZ, "SIGXFSZ", false, {}},
      {FatalSignalHandler, SIGTERM, "SIGTERM", true, {}},
      {FatalSignalHandler, SIGPWR, "SIGPWR", true, {}},
      {FatalSignalWithBacktraceHandler,
       SIGQUIT,
       "SIGQUIT",
       true,
       {"ERR|SIGQUIT.  Backtrace:", "fake-pstack <pid>", "ERR|SIGQUIT.  End of stack trace."}},
  };
  for (const Case& c : cases) {
    unlink(Path("signals.log").c_str());
    const SChildResult result = SentByTheParent(c.signal, c.handler);
    if (c.killed) {
      EXPECT_TRUE(result.KilledBy(c.signal)) << c.name << " " << result.status;
    } else {
      EXPECT_TRUE(result.ExitedWith(1)) << c.name << " " << result.status;
    }
    std::vector<std::string> lines = LogBodies(read_file(Path("signals.log")));
    std::vector<std::string> expected = SenderLines(c.name, c.signal);
    for (std::string line : c.afterSenderLines) {
      // The tracer names the child, whose pid shows in no other line.
      if (line == "fake-pstack <pid>" && lines.size() > expected.size()) {
        line = lines[expected.size()];
        EXPECT_EQ(0u, line.rfind("fake-pstack ", 0)) << line;
        EXPECT_NE(std::to_string(getpid()), line.substr(std::strlen("fake-pstack "))) << line;
      }
      expected.push_back(line);
    }
    EXPECT_EQ(expected, lines) << c.name;
  }
}

TEST_F(SignalHandlersTest, ABrokenPipeIsLoggedAndTheWriteFailsWithEpipe) {
  const SChildResult result = RunInChild([&] {
    posixsignalsafelib_test::ResetSignalLogTarget();
    SetLogFilePath(Path("signals.log"));
    posixsignalsafelib_test::InstallSigInfoHandler(SIGPIPE, PipeSignalHandler);
    int fds[2];
    if (pipe(fds) != 0) _exit(100);
    close(fds[0]);
    if (write(fds[1], "x", 1) != -1 || errno != EPIPE) _exit(101);
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
  const std::vector<std::string> lines = LogBodies(read_file(Path("signals.log")));
  ASSERT_EQ(2u, lines.size());
  // The kernel sends a broken pipe's signal itself: no sender process.
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::regex(R"(SIGPIPE\. Received signal \[13\] from uid \[\d+\], PID \[\d+\], code \[-?\d+\])")))
      << lines[0];

  // Any other signal leaves the pipe handler silent.
  const std::string before = read_file(Path("signals.log"));
  const SChildResult other = RunInChild([&] {
    posixsignalsafelib_test::ResetSignalLogTarget();
    SetLogFilePath(Path("signals.log"));
    PipeSignalHandler(SIGUSR1, nullptr, nullptr);
  });
  EXPECT_TRUE(other.ExitedWith(0)) << other.status;
  EXPECT_EQ(before, read_file(Path("signals.log")));
}

TEST_F(SignalHandlersTest, WithoutSignalInformationAnAllZeroRecordIsLogged) {
  const SChildResult result = RunInChild([&] {
    posixsignalsafelib_test::ResetSignalLogTarget();
    SetLogFilePath(Path("signals.log"));
    TerminateSignalHandler(SIGHUP, nullptr, nullptr);
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
  EXPECT_EQ((std::vector<std::string>{"SIGHUP. Received signal [0] from uid [0], PID [0], code [0]",
                                      "SIGHUP. cmdline of the process, that sent the signal doesn't exist"}),
            LogBodies(read_file(Path("signals.log"))));
}

}  // namespace
}  // namespace posixsignalsafelib
