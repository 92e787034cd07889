/*
 * Tests of posix::CPosixCtrlCExecThread, a thread that waits for the signal handlers to post on a
 * sync point and then runs a callback. Each test runs in a child process from the temp-dir
 * fixture, where Prepare installs the handler, publishes the sync point and blocks the signal in
 * the main thread, so that only the Ctrl-C thread takes it. Checks in the child go through
 * Require, which reports on standard error and exits with 1; the parent then checks the exit
 * status and the files the child wrote. g_calls counts the callback's runs.
 */
#include "synch/posix_ctrl_c_exec_thread.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/runtime_exc.h"
#include "monitoring/thread_states_collection.h"
#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/ctrl_c_sync_point.h"
#include "posixsignalsafelib/signal_handlers.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "support/log_capture.h"

namespace {

using posixsignalsafelib::CSignalHandlerCtrlCThreadSyncPoint;
using posixsignalsafelib_test::SChildResult;
using lines_t = std::vector<std::string>;
using handler_t = void (*)(int, siginfo_t*, void*);

// Expected lines of the "sig" section, column padding included.
const char kWaiting[] = "sig      | Waiting for Ctrl-C processing thread...";
const char kProcessing[] = "sig      | Processing CtrlC signal.";
const char kStopRequest[] = "sig      | CtrlC thread received stop signal. Exiting.";
const char kStopped[] = "sig      | Ctrl-C thread stopped.";
const char kThreadFinished[] = "         | Thread finished. Role: 'Ctrl-C thread'.";

// getpid() here runs in the child, so the line holds the child's own pid.
std::string StartedLine() {
  return "sig      | Ctrl-C thread has been started. ID: [" + std::to_string(getpid()) + "]";
}

// Ends a child whose check failed, saying what on its standard error.
void Require(bool ok, const std::string& what) {
  // write and _exit end the child at once, without unwinding or exit handlers, and the message
  // reaches the parent's standardError.
  if (!ok) {
    const std::string text = what + "\n";
    (void)!write(2, text.data(), text.size());
    _exit(1);
  }
}

std::string Joined(const lines_t& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The lines of the "sig" section, in order.
lines_t SigLines(const logging_test::log_capture_t& log) {
  lines_t found;
  for (const std::string& line : log.lines()) {
    // rfind from position 0 matches only at the start, so this is a prefix test.
    if (line.rfind("sig ", 0) == 0) found.push_back(line);
  }
  return found;
}

bool HasLine(const logging_test::log_capture_t& log, const std::string& line) {
  for (const std::string& each : log.lines()) {
    if (each == line) return true;
  }
  return false;
}

// Waits up to ten seconds for `condition`.
bool Await(const std::function<bool()>& condition) {
  // 10000 tries of 1 ms each, plus a last check after the final sleep.
  for (int i = 0; i < 10000; ++i) {
    if (condition()) return true;
    util::sleep_ms(1);
  }
  return condition();
}

void SetThisThreadsMask(int how, int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // pthread_sigmask changes only the calling thread's mask.
  pthread_sigmask(how, &set, nullptr);
}

// Atomic because the callback runs on the Ctrl-C thread while the child's main thread reads it.
std::atomic<int> g_calls{0};

class CtrlCThreadTest : public posixsignalsafelib_test::CTempDirTest {
 protected:
  // The child's part of the set-up: the signal log and standard output in the test's folder, a
  // published sync point, `handler` installed for `signal`, which only the Ctrl-C thread (built by the
  // test) is to receive, and a callback that counts its calls.
  std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> Prepare(int signal, handler_t handler) {
    posixsignalsafelib_test::ResetSignalLogTarget();
    posixsignalsafelib::SetLogFilePath(Path("signals.log"));
    const int out = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Require(out >= 0 && dup2(out, 1) >= 0, "no standard output file");
    const auto syncPoint = std::make_shared<CSignalHandlerCtrlCThreadSyncPoint>();
    posixsignalsafelib::SetCtrlCSyncPoint(syncPoint);
    posixsignalsafelib_test::InstallSigInfoHandler(signal, handler);
    // Blocked here so the signal goes to a thread that does not block it.
    SetThisThreadsMask(SIG_BLOCK, signal);
    // Each child starts its count from zero.
    g_calls = 0;
    return syncPoint;
  }

  static std::function<void()> Counting() {
    return [] { ++g_calls; };
  }

  // The parent's part: sends `signal` once the child is ready.
  SChildResult SendWhenReady(int signal, const std::function<void(const std::function<void()>&)>& body) {
    // The parent sends the signal only after the child calls ready, so the handler and the thread
    // are in place.
    return RunInChildWhenReady(body, [signal](pid_t child) { kill(child, signal); });
  }
};

TEST_F(CtrlCThreadTest, OneCtrlCRunsTheCallbackOnceAndEndsTheThread) {
  const SChildResult result = SendWhenReady(SIGINT, [&](const std::function<void()>& ready) {
    logging_test::log_capture_t log;
    const auto syncPoint = Prepare(SIGINT, posixsignalsafelib::CtrlCSignalHandler);
    std::unique_ptr<posix::CPosixCtrlCExecThread> thread;
    // Notes the tasks the constructor starts, so the test can later wait for exactly that thread
    // to leave the process.
    const std::set<std::string> ctrlCThread = posixsignalsafelib_test::TasksStartedBy([&] {
      thread =
          std::make_unique<posix::CPosixCtrlCExecThread>(std::vector<int>{SIGINT}, syncPoint, Counting());
    });
    // Construction alone logs the waiting and started lines.
    Require(SigLines(log) == lines_t({kWaiting, StartedLine()}), "start:\n" + Joined(SigLines(log)));

    posixsignalsafelib_test::AwaitOtherThreadsAsleep();
    ready();
    // Gone from the process, so that Stop below surely finds it ended.
    Require(posixsignalsafelib_test::AwaitTasksGone(ctrlCThread), "the thread did not end");
    // One Ctrl-C runs the callback exactly once and ends the thread.
    Require(g_calls == 1, "calls after the first Ctrl-C: " + std::to_string(g_calls));
    Require(SigLines(log) == lines_t({kWaiting, StartedLine(), kProcessing}),
            "after:\n" + Joined(SigLines(log)));

    // A second Ctrl-C, now taken by this thread: announced and posted, but nobody processes it.
    SetThisThreadsMask(SIG_UNBLOCK, SIGINT);
    // raise reaches this thread, now unblocked; the handler prints and posts again, but the ended
    // thread runs no callback, so g_calls stays 1.
    raise(SIGINT);
    Require(g_calls == 1, "calls after the second Ctrl-C: " + std::to_string(g_calls));

    // The thread has ended: neither Stop nor the destructor has anything to do or say.
    const lines_t before = log.lines();
    thread->Stop();
    thread.reset();
    Require(log.lines() == before, "after the end:\n" + Joined(log.lines()));
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
  // The handler printed this once for each of the two Ctrl-Cs into the redirected standard output.
  EXPECT_EQ("POSIX: Received CTRL-C signal.\nPOSIX: Received CTRL-C signal.\n", read_file(Path("stdout")));
  // Signal 2 is SIGINT; kill from the parent carries its uid and pid, with code 0.
  const std::string sender = "Received signal [2] from uid [" + std::to_string(getuid()) + "], PID [" +
                             std::to_string(getpid()) + "], code [0]";
  EXPECT_NE(std::string::npos, read_file(Path("signals.log")).find(sender)) << read_file(Path("signals.log"));
}

TEST_F(CtrlCThreadTest, StopEndsARunningThreadOnceAndTheDestructorAddsNothing) {
  const SChildResult result = RunInChild([&] {
    logging_test::log_capture_t log;
    // No signal is sent: the thread only waits until Stop.
    auto thread = std::make_unique<posix::CPosixCtrlCExecThread>(
        std::vector<int>{SIGINT}, std::make_shared<CSignalHandlerCtrlCThreadSyncPoint>(), Counting());
    thread->Stop();
    // Stop wakes the thread with a stop request, which it logs, then the stop itself.
    Require(SigLines(log) == lines_t({kWaiting, StartedLine(), kStopRequest, kStopped}),
            "stop:\n" + Joined(SigLines(log)));
    const lines_t before = log.lines();
    // A second Stop and the destructor find the thread stopped and log nothing.
    thread->Stop();
    thread.reset();
    Require(log.lines() == before, "after the stop:\n" + Joined(log.lines()));
    Require(g_calls == 0, "the callback ran");
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
}

TEST_F(CtrlCThreadTest, AThrowingCallbackIsLoggedAndTheProcessLivesOn) {
  const SChildResult result = SendWhenReady(SIGINT, [&](const std::function<void()>& ready) {
    logging_test::log_capture_t log;
    const auto syncPoint = Prepare(SIGINT, posixsignalsafelib::CtrlCSignalHandler);
    // The callback throws; the thread logs one error record and finishes instead of ending the
    // process.
    posix::CPosixCtrlCExecThread thread({SIGINT}, syncPoint, [] { throw std::runtime_error("cb"); });
    posixsignalsafelib_test::AwaitOtherThreadsAsleep();
    ready();
    Require(Await([&] { return HasLine(log, kThreadFinished); }), "the thread did not end");
    const lines_t records = log.records_with("Exception in the CtrlC thread");
    Require(records.size() == 1, "records:\n" + Joined(records));
    // The record is in the sig section, marked ERR, and holds the exception text on its own line.
    Require(records[0].find("sig  ") != std::string::npos && records[0].find("ERR") != std::string::npos &&
                records[0].find(" |cb\n") != std::string::npos,
            "record: " + records[0]);
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
}

TEST_F(CtrlCThreadTest, WithoutASyncPointNoThreadIsStarted) {
  const SChildResult result = RunInChild([&] {
    logging_test::log_capture_t log;
    try {
      // A null sync point is refused in the constructor, before any thread is started.
      posix::CPosixCtrlCExecThread thread({SIGINT}, nullptr, Counting());
      Require(false, "no exception");
    } catch (const exc::runtime_exc_t& e) {
      Require(
          std::string(e.what()) == "Got no sync point between Ctrl-C processing thread and signal handlers.",
          std::string("what: ") + e.what());
    }
    // Logging every thread state would show a started Ctrl-C thread had one been registered.
    monitoring::CThreadStatesCollection::Instance()->LogThreadStates();
    for (const std::string& line : log.lines()) {
      Require(line.find("Thread started.") == std::string::npos &&
                  line.find("Ctrl-C thread") == std::string::npos,
              "line: " + line);
    }
  });
  EXPECT_TRUE(result.ExitedWith(0)) << result.status << " " << result.standardError;
}

// The terminate handler, offered but installed by nobody: SIGTERM and SIGINT reach the callback, any
// other signal is only logged.
TEST_F(CtrlCThreadTest, TheTerminateHandlerWakesTheThreadForTerminationAndInterruptOnly) {
  // SIGHUP is the control case: logged by the handler but not passed on, so the thread has to be
  // stopped by hand.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // The file is shared by every run; removing it keeps an earlier signal's received line from
    // satisfying this run's check.
    unlink(Path("signals.log").c_str());
    const SChildResult result = SendWhenReady(signal, [&](const std::function<void()>& ready) {
      logging_test::log_capture_t log;
      const auto syncPoint = Prepare(signal, posixsignalsafelib::TerminateSignalHandler);
      posix::CPosixCtrlCExecThread thread({signal}, syncPoint, Counting());
      posixsignalsafelib_test::AwaitOtherThreadsAsleep();
      ready();
      const std::string received = "Received signal [" + std::to_string(signal) + "]";
      Require(Await([&] { return read_file(Path("signals.log")).find(received) != std::string::npos; }),
              "not logged: " + read_file(Path("signals.log")));
      // SIGHUP must leave the callback unrun and the thread waiting until the stop request.
      if (signal == SIGHUP) {
        thread.Stop();
        Require(g_calls == 0 && HasLine(log, kStopRequest), "after the stop:\n" + Joined(SigLines(log)));
      } else {
        Require(Await([&] { return HasLine(log, kThreadFinished); }), "the thread did not end");
        Require(g_calls == 1 && HasLine(log, kProcessing), "after the signal:\n" + Joined(SigLines(log)));
      }
    });
    EXPECT_TRUE(result.ExitedWith(0)) << signal << " " << result.status << " " << result.standardError;
  }
}

// The handler sets the flag before it posts, so the thread that the post wakes always finds it: a
// signal sent at the earliest moment is never taken for a stop request.
TEST_F(CtrlCThreadTest, AnImmediateCtrlCIsNeverTakenForAStopRequest) {
  // Fifty runs, because the order this guards is a race that a single run may miss.
  for (int run = 0; run < 50; ++run) {
    const SChildResult result = SendWhenReady(SIGINT, [&](const std::function<void()>& ready) {
      logging_test::log_capture_t log;
      const auto syncPoint = Prepare(SIGINT, posixsignalsafelib::CtrlCSignalHandler);
      posix::CPosixCtrlCExecThread thread({SIGINT}, syncPoint, Counting());
      posixsignalsafelib_test::AwaitOtherThreadsAsleep();
      ready();
      Require(Await([&] { return HasLine(log, kThreadFinished); }), "the thread did not end");
      // The immediate signal must be processed, never read as a stop.
      Require(HasLine(log, kProcessing) && !HasLine(log, kStopRequest), "lines:\n" + Joined(SigLines(log)));
    });
    ASSERT_TRUE(result.ExitedWith(0))
        << "run " << run << ": " << result.status << " " << result.standardError;
  }
}

}  // namespace
