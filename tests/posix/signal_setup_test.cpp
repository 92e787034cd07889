#include "posix/signal_setup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/runtime_exc.h"
#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/tracer_path.h"
#include "support/log_capture.h"
#include "synch/stop_evt.h"

namespace {

using posixsignalsafelib_test::SChildResult;

// Exit codes of the children: 0 when every check inside held.
enum : int { kNotStopped = 2, kWrongReason = 3, kLineMissing = 4, kReturned = 5, kTeardownLogged = 6 };

bool has_line(const logging_test::log_capture_t& log, const std::string& line) {
  const std::vector<std::string> lines = log.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool wait_for_line(const logging_test::log_capture_t& log, const std::string& line) {
  for (int i = 0; i < 5000; ++i) {
    if (has_line(log, line)) {
      return true;
    }
    util::sleep_ms(1);
  }
  return false;
}

// Waits, as a blocked thread would, for the stop event's pipe to become readable.
bool wait_for_shutdown() {
  std::vector<int> descriptors;
  synch::CStopEvt::ApplicationShutdown().GetWaitableEvent()->AppendPollDescriptors(descriptors);
  pollfd entry{descriptors.at(0), POLLIN, 0};
  // A handler that runs on this thread meanwhile interrupts the poll.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = poll(&entry, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready != -1 || errno != EINTR) {
      return ready == 1;
    }
  }
}

int check_shutdown() {
  if (!wait_for_shutdown() || !synch::CStopEvt::ApplicationShutdown().IsStopped()) {
    return kNotStopped;
  }
  return synch::CStopEvt::ApplicationShutdown().GetReason() == "Application is shutting down." ? 0
                                                                                               : kWrongReason;
}

class SignalSetupTest : public posixsignalsafelib_test::CTempDirTest {
 protected:
  // Runs `body` in a forked child after the full set-up with (true, false, false) and the crash log
  // in the test's folder; the child tears the set-up down (the Ctrl-C thread is joined) and exits with
  // the body's result.
  SChildResult RunSetUp(const std::function<int(const logging_test::log_capture_t&)>& body) {
    return RunInChild([&] {
      logging_test::log_capture_t log;
      posixsignalsafelib_test::ResetSignalLogTarget();
      posix::SetSignalLogFilePath(Path("signals.log"));
      posixsignalsafelib::SetTracerPathOverride("/bin/true");
      posix::SetupSignalHandlers(true, false, false);
      const int result = body(log);
      posix::TeardownSignalHandlers();
      _exit(result);
    });
  }

  // As RunSetUp with the set-up's switches given, for a signal that the parent sends once the set-up
  // is in place: `signal` goes to the child after its "ready".
  SChildResult RunSetUpAndSend(bool terminateNotifies, bool hangupNotifies, int signal,
                               const std::function<int(const logging_test::log_capture_t&)>& body) {
    return RunInChildWhenReady(
        [&](const std::function<void()>& ready) {
          logging_test::log_capture_t log;
          posixsignalsafelib_test::ResetSignalLogTarget();
          posixsignalsafelib_test::NoCoreDump();
          posix::SetSignalLogFilePath(Path("signals.log"));
          posixsignalsafelib::SetTracerPathOverride("/bin/true");
          m_ctrl_c_thread = posixsignalsafelib_test::TasksStartedBy(
              [&] { posix::SetupSignalHandlers(terminateNotifies, hangupNotifies, false); });
          posixsignalsafelib_test::AwaitOtherThreadsAsleep();
          ready();
          const int result = body(log);
          posix::TeardownSignalHandlers();
          _exit(result);
        },
        [signal](pid_t child) { kill(child, signal); });
  }

  // In the child of RunSetUpAndSend: the task of the Ctrl-C thread.
  std::set<std::string> m_ctrl_c_thread;
};

// This process's command line as the signal log shows a sender's: NUL separators as spaces.
std::string own_command_line() {
  std::string line = read_file("/proc/self/cmdline");
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

TEST_F(SignalSetupTest, TerminationStopsTheApplicationThroughTheCtrlCThread) {
  const SChildResult result = RunSetUp([](const logging_test::log_capture_t& log) {
    posixsignalsafelib_test::AwaitOtherThreadsAsleep();
    kill(getpid(), SIGTERM);
    const int stopped = check_shutdown();
    if (stopped != 0) {
      return stopped;
    }
    return wait_for_line(log, "sig      | Processing CtrlC signal.") ? 0 : int(kLineMissing);
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find("Received signal [15]"));
}

TEST_F(SignalSetupTest, AnInterruptIsAnnouncedOnStandardOutputAndStopsTheApplication) {
  const SChildResult result = RunSetUp([this](const logging_test::log_capture_t&) {
    const int out = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0) {
      return int(kReturned);
    }
    posixsignalsafelib_test::AwaitOtherThreadsAsleep();
    kill(getpid(), SIGINT);
    return check_shutdown();
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
  EXPECT_EQ("POSIX: Received CTRL-C signal.\n", read_file(Path("stdout")));
}

TEST_F(SignalSetupTest, HangupEndsTheProcessByItsDefaultActionAfterLogging) {
  const SChildResult result = RunSetUp([](const logging_test::log_capture_t&) {
    kill(getpid(), SIGHUP);
    util::sleep_ms(5000);
    return int(kReturned);
  });
  EXPECT_TRUE(result.KilledBy(SIGHUP)) << result.status;
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find("Received signal [1]"));
}

TEST_F(SignalSetupTest, TheStopSignalEndsTheCtrlCThreadWithoutStoppingTheApplication) {
  const SChildResult result = RunSetUp([](const logging_test::log_capture_t& log) {
    posixsignalsafelib_test::AwaitOtherThreadsAsleep();
    kill(getpid(), 10);
    if (!wait_for_line(log, "sig      | CtrlC thread received stop signal. Exiting.")) {
      return int(kLineMissing);
    }
    if (synch::CStopEvt::ApplicationShutdown().IsStopped()) {
      return int(kWrongReason);
    }
    // The thread may still be on its way out when its last line is written, so whether the teardown
    // still joins it is a matter of timing; either way the teardown returns and the application runs.
    posix::TeardownSignalHandlers();
    return synch::CStopEvt::ApplicationShutdown().IsStopped() ? int(kWrongReason) : 0;
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
  // The stop handler logs neither the signal nor its sender.
  EXPECT_EQ(std::string::npos, read_file(Path("signals.log")).find("Received signal"));
}

TEST_F(SignalSetupTest, ACtrlCFromAnotherProcessIsLoggedWithItsSenderAndProcessedOnce) {
  const SChildResult result =
      RunSetUpAndSend(false, false, SIGINT, [this](const logging_test::log_capture_t& log) {
        // Gone from the process, so that the teardown below surely finds it ended.
        if (!posixsignalsafelib_test::AwaitTasksGone(m_ctrl_c_thread) ||
            !has_line(log, "sig      | Processing CtrlC signal.")) {
          return int(kLineMissing);
        }
        const int stopped = check_shutdown();
        if (stopped != 0) {
          return stopped;
        }
        // The thread has ended: the teardown has nothing left to stop or say.
        const std::vector<std::string> before = log.lines();
        posix::TeardownSignalHandlers();
        const std::vector<std::string> after = log.lines();
        for (std::size_t i = before.size(); i < after.size(); ++i) {
          std::cerr << "teardown: " << after[i] << "\n";
        }
        return after == before ? 0 : int(kTeardownLogged);
      });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
  const std::string text = read_file(Path("signals.log"));
  EXPECT_NE(std::string::npos, text.find("SIGINT. Received signal [2] from uid [" + std::to_string(getuid()) +
                                         "], PID [" + std::to_string(getpid()) + "], code [0]\n"))
      << text;
  EXPECT_NE(
      std::string::npos,
      text.find("SIGINT. Commandline of the process, that sent the signal: " + own_command_line() + "\n"))
      << text;
}

// What the set-up's handlers make of the signals that end the process or are only logged.
TEST_F(SignalSetupTest, EachSignalOfTheSetUpHasItsOutcome) {
  struct Case {
    int signal;
    bool killed;  // by the signal itself; else the exit status below
    int exitStatus;
  };
  const Case cases[] = {
      {SIGQUIT, true, 0}, {SIGFPE, true, 0}, {24, false, 1}, {25, false, 1}, {30, true, 0},
  };
  for (const Case& c : cases) {
    unlink(Path("signals.log").c_str());
    const SChildResult result =
        RunSetUpAndSend(true, false, c.signal, [](const logging_test::log_capture_t&) {
          util::sleep_ms(10000);
          return int(kReturned);
        });
    if (c.killed) {
      EXPECT_TRUE(result.KilledBy(c.signal)) << c.signal << ": " << result.status;
    } else {
      EXPECT_TRUE(result.ExitedWith(c.exitStatus)) << c.signal << ": " << result.status;
    }
    const std::string text = read_file(Path("signals.log"));
    EXPECT_NE(std::string::npos,
              text.find("Received signal [" + std::to_string(c.signal) + "] from uid [" +
                        std::to_string(getuid()) + "], PID [" + std::to_string(getpid()) + "]"))
        << c.signal << ": " << text;
    EXPECT_NE(std::string::npos, text.find("Commandline of the process, that sent the signal: ")) << text;
  }

  // A broken pipe is logged and otherwise ignored: the write fails and the process goes on.
  unlink(Path("signals.log").c_str());
  const SChildResult pipe_result = RunSetUp([](const logging_test::log_capture_t&) {
    int fds[2];
    if (pipe(fds) != 0) {
      return int(kReturned);
    }
    close(fds[0]);
    return write(fds[1], "x", 1) == -1 && errno == EPIPE ? 0 : int(kReturned);
  });
  EXPECT_TRUE(pipe_result.ExitedWith(0)) << pipe_result.status;
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find("SIGPIPE. Received signal [13]"));
}

TEST_F(SignalSetupTest, AHangupThatNotifiesStopsTheApplication) {
  const SChildResult result =
      RunSetUpAndSend(false, true, SIGHUP, [](const logging_test::log_capture_t& log) {
        const int stopped = check_shutdown();
        if (stopped != 0) {
          return stopped;
        }
        return wait_for_line(log, "sig      | Processing CtrlC signal.") ? 0 : int(kLineMissing);
      });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find("SIGHUP. Received signal [1]"));
}

TEST_F(SignalSetupTest, IllegalInstructionReachesTheCrashHandler) {
  const SChildResult result = RunSetUp([](const logging_test::log_capture_t&) {
    raise(SIGILL);
    return int(kReturned);
  });
  // The fatal handler would end the process by SIGILL; the crash report ends it by SIGSEGV.
  EXPECT_TRUE(result.KilledBy(SIGSEGV)) << result.status;
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find("Backtrace:"));
}

TEST_F(SignalSetupTest, TeardownStopsARunningCtrlCThreadAndDoesNothingWithoutOne) {
  const SChildResult result = RunInChild([&] {
    logging_test::log_capture_t log;
    posix::TeardownSignalHandlers();
    if (!log.lines_from("Ctrl-C").empty()) {
      _exit(kLineMissing);
    }
    posix::SetupSignalHandlers(false, false, true);
    if (!posixsignalsafelib::GetFollowSymlinks() || !posix::GetSignalSafeContext()->followSymlinks) {
      _exit(kWrongReason);
    }
    posix::TeardownSignalHandlers();
    _exit(has_line(log, "sig      | CtrlC thread received stop signal. Exiting.") &&
                  has_line(log, "sig      | Ctrl-C thread stopped.")
              ? 0
              : int(kLineMissing));
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status;
}

TEST(SignalSetup, ARefusedHandlerIsLoggedWithItsNumberAndErrno) {
  logging_test::log_capture_t log;
  errno = 0;
  posix::SetSignalHandler(SIGKILL, [](int, siginfo_t*, void*) {});
  EXPECT_EQ(EINVAL, errno);
  EXPECT_EQ((std::vector<std::string>{
                "         | ERR |Cannot set custom signal handler for signal [9] errno [22]"}),
            log.lines_from("Cannot set custom signal handler"));
}

TEST(SignalSetup, ALogPathMustLeaveRoomForItsTerminator) {
  posixsignalsafelib_test::ResetSignalLogTarget();
  const std::string fits(1023, 'a');
  posix::SetSignalLogFilePath(fits);
  EXPECT_EQ(fits, std::string(posix::GetSignalSafeContext()->path));

  const std::string too_long(1024, 'b');
  try {
    posix::SetSignalLogFilePath(too_long);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ("Failed to set the signal log file path [" + too_long +
                  "]: the path is 1024 bytes long, at most 1023 fit.",
              std::string(e.what()));
  }
  EXPECT_EQ(fits, std::string(posix::GetSignalSafeContext()->path));
}

}  // namespace
