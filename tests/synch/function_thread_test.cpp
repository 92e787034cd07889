/*
 * Tests of synch::Thread, which runs a function on its own thread under a name: the lines its
 * start and end trace into the log, how a failure of the body is stored, logged, given an error
 * text with a trace line and rethrown by Join, and how Join, Detach, IsRunning and IsJoinable
 * behave in each state. Log checks compare the captured lines from the thread's first trace line
 * on, so that earlier output of the process does not count.
 */
#include "synch/function_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <boost/thread/exceptions.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "posix/posix_manual_reset_event.h"
#include "support/log_capture.h"

namespace {

using synch::Thread;
using lines_t = std::vector<std::string>;

// Thread ids appear in decimal in error texts and log lines.
std::string id_text(uint32_t id) { return std::to_string(id); }

TEST(FunctionThread, AnEmptyNameTracesTheRunAsUnnamedOnCli) {
  logging_test::log_capture_t log;
  {
    // An empty name is replaced by "<Unnamed Thread>", both in GetName and in the trace.
    Thread thread([] {}, "");
    EXPECT_EQ("<Unnamed Thread>", thread.GetName());
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.IsFailed());
    EXPECT_FALSE(thread.IsRunning());
  }
  EXPECT_EQ((lines_t{"cli      | Thread [<Unnamed Thread>].", "cli      | Thread [<Unnamed Thread>]. ok."}),
            log.lines_from("Thread [<Unnamed Thread>]."));
}

TEST(FunctionThread, AFailingBodyIsTracedLoggedStoredAndThrownByJoin) {
  logging_test::log_capture_t log;
  // Atomic because the body writes it on its own thread; it is read only after Join, to build the
  // expected texts.
  std::atomic<uint32_t> body_id{0};
  Thread thread(
      [&] {
        body_id = util::get_current_thread_id();
        throw posix::errno_exc_t("boom", EIO);
      },
      "n");
  EXPECT_THROW(thread.Join(), posix::errno_exc_t);

  const std::string id = id_text(body_id);
  EXPECT_TRUE(thread.IsFailed());
  // The errno text, then the call name, then a trace line naming the thread and its id.
  EXPECT_EQ("Input/output error\nboom\n--tr:Thread [n](" + id + ") failed.", thread.GetErrorText());
  EXPECT_THROW(thread.RethrowIfFailed(), posix::errno_exc_t);
  // GetId too rethrows the stored failure.
  EXPECT_THROW(thread.GetId(), posix::errno_exc_t);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(
      (lines_t{"cli      | Thread [n].", "cli      | Thread [n]. Failed.",
               "         | ERR |Thread [n](" + id + ") failed.", "         | >>  |Input/output error",
               "         | >>  |boom", "         | >>  |An exception was thrown from thread [" + id + "]."}),
      log.lines_from("Thread [n]."));
}

TEST(FunctionThread, AnEmptyBodyFailsWithTheBadFunctionCall) {
  // A default-constructed boost::function throws when called; the failure surfaces as
  // runtime_exc_t whose text starts with that error's message.
  Thread thread(boost::function<void()>(), "empty");
  EXPECT_THROW(thread.Join(-1), exc::runtime_exc_t);
  EXPECT_EQ(0u, thread.GetErrorText().find("call to empty boost::function\n--tr:Thread [empty]("))
      << thread.GetErrorText();
}

TEST(FunctionThread, AnExceptionOfAnyOtherKindIsKeptAsAFailureInsteadOfEndingTheProcess) {
  std::atomic<uint32_t> body_id{0};
  Thread thread(
      [&] {
        body_id = util::get_current_thread_id();
        // An int is no std::exception, so the stored failure's text is only the trace line.
        throw 42;
      },
      "odd");
  EXPECT_THROW(thread.Join(), exc::runtime_exc_t);
  EXPECT_EQ("Thread [odd](" + id_text(body_id) + ") failed.", thread.GetErrorText());
}

TEST(FunctionThread, BothJoinFormsThrowAFailureRaisedWhileTheyWait) {
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed);
    posix::posix_manual_reset_event_t go(false);
    Thread thread(
        [&] {
          go.Wait(-1);
          throw posix::errno_exc_t("late", EIO);
        },
        "late");
    // The release only makes it likely that Join is already waiting; the outcome is the same either way.
    std::thread releaser([&] {
      util::sleep_ms(100);
      go.Set();
    });
    if (timed) {
      // 10000 is long enough that the timed form sees the failure rather than a timeout.
      EXPECT_THROW(thread.Join(10000), posix::errno_exc_t);
    } else {
      EXPECT_THROW(thread.Join(), posix::errno_exc_t);
    }
    releaser.join();
    // Joining, even when it throws, leaves the thread no longer joinable.
    EXPECT_FALSE(thread.IsJoinable());
  }
}

TEST(FunctionThread, JoinWithZeroOnABusyThreadReturnsFalse) {
  posix::posix_manual_reset_event_t go(false);
  Thread thread([&] { go.Wait(-1); }, "busy");
  // Join(0) returns at once with false while the body still waits on go.
  EXPECT_FALSE(thread.Join(0));
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_TRUE(thread.IsJoinable());
  EXPECT_NE(0u, thread.GetId());
  go.Set();
  EXPECT_TRUE(thread.Join(10000));
  EXPECT_FALSE(thread.IsRunning());
  // Once joined, both forms return false instead of joining again.
  EXPECT_FALSE(thread.Join());
  EXPECT_FALSE(thread.Join(0));
}

TEST(FunctionThread, IsRunningIsFalseAfterDetach) {
  posix::posix_manual_reset_event_t go(false);
  posix::posix_manual_reset_event_t done(false);
  std::atomic<pid_t> task{0};
  Thread thread(
      [&] {
        // The kernel task id names this thread's /proc/self/task entry, which disappears only when
        // the thread has really ended.
        task = static_cast<pid_t>(syscall(SYS_gettid));
        go.Wait(-1);
        done.Set();
      },
      "detached");
  thread.Detach();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.IsJoinable());
  go.Set();
  EXPECT_TRUE(done.Wait(10000));
  // A detached thread cannot be joined, but it must have ended before the events it uses go out of
  // scope and before the process exits under it: its last steps still log through sections that
  // static destruction frees.
  const std::string entry = "/proc/self/task/" + std::to_string(task.load());
  // Polls for up to about ten seconds in one-millisecond steps.
  for (int waited = 0; access(entry.c_str(), F_OK) == 0 && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(0, access(entry.c_str(), F_OK)) << "the detached thread is still running";
}

TEST(FunctionThread, JoiningItselfIsRefusedWithEdeadlk) {
  posix::posix_manual_reset_event_t ready(false);
  std::unique_ptr<Thread> thread;
  int code = 0;
  std::string text;
  // The body touches thread only after ready is set, which happens after reset has stored the
  // pointer.
  thread.reset(new Thread(
      [&] {
        ready.Wait(-1);
        try {
          // A thread joining itself gets boost's thread_resource_error carrying EDEADLK instead of
          // deadlocking.
          thread->Join();
        } catch (const boost::thread_resource_error& e) {
          code = e.code().value();
          text = e.what();
        }
      },
      "self"));
  ready.Set();
  // The body caught the error, so the thread ends normally and Join returns true.
  EXPECT_TRUE(thread->Join());
  EXPECT_EQ(EDEADLK, code);
  EXPECT_EQ(0u, text.find("boost thread: trying joining itself")) << text;
}

TEST(FunctionThread, DestroyingAFailedThreadLogsTheCrash) {
  logging_test::log_capture_t log;
  {
    // Destroyed without Join: the destructor logs the failure as a crash instead of throwing it.
    Thread thread([] { throw exc::runtime_exc_t("broken"); }, "n");
  }
  const lines_t lines = log.lines_from("Thread [n] crashed when trying join.");
  // The error line, the exception text and the trace line with the thread id.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("         | ERR |Thread [n] crashed when trying join.", lines[0]);
  EXPECT_EQ("         | ERR |broken", lines[1]);
  EXPECT_EQ(0u, lines[2].find("         | >>  |--tr:Thread [n](")) << lines[2];
}

}  // namespace
