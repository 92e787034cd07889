#include "synch/thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/runtime_exc.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "support/log_capture.h"
#include "support/memory_receiver.h"
#include "support/what_of.h"

namespace synch {

// Reaches the state the constructor never leaves behind: no thread held.
class thread_test_peer_t {
 public:
  static void DropThread(thread_t& thread) {
    thread.m_ptr_boost_thread->join();
    thread.m_ptr_boost_thread.reset();
  }
};

}  // namespace synch

namespace {

using synch::thread_t;
using lines_t = std::vector<std::string>;

size_t count_lines(const lines_t& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

pid_t current_task() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Waits until the thread with kernel task id `task` has left the process. A thread that cannot be
// joined (one that let itself go) must be awaited so, before the test ends and the process exits
// under it.
bool wait_for_task_end(pid_t task) {
  const std::string entry = "/proc/self/task/" + std::to_string(task);
  for (int waited = 0; waited < 10000; ++waited) {
    if (access(entry.c_str(), F_OK) != 0) {
      return true;
    }
    util::sleep_ms(1);
  }
  return false;
}

struct failing_body_t {
  std::atomic<uint32_t> seen_id{0};
  static void Run(void* self) {
    static_cast<failing_body_t*>(self)->seen_id = util::get_current_thread_id();
    throw std::runtime_error("boom");
  }
};

TEST(Thread, AnEscapingExceptionIsKeptForTheOwnerAndTheThreadIsLoggedOnce) {
  logging_test::log_capture_t log;
  failing_body_t body;
  uint32_t id = 0;
  {
    thread_t thread(&failing_body_t::Run, &body, "r");
    ASSERT_TRUE(thread.Wait(10000));
    id = thread.GetThreadId();
    EXPECT_EQ(body.seen_id.load(), id);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.HasFailed());
    EXPECT_NE(std::string::npos, thread.GetFailureText().find("boom"));
    EXPECT_THROW(thread.RethrowFailure(), exc::runtime_exc_t);
    EXPECT_NE(std::string::npos, what_of([&] { thread.RethrowFailure(); }).find("boom"));
  }
  const lines_t lines = log.lines();
  const std::string parent = std::to_string(util::get_current_thread_id());
  EXPECT_EQ(1u, count_lines(lines, "         | Thread started.  Role: 'r', thread id: " + std::to_string(id) +
                                       ", parent id: " + parent + "."));
  EXPECT_EQ(1u, count_lines(lines, "         | Thread finished. Role: 'r'."));
  EXPECT_EQ(1u, count_lines(lines, "         | ERR |boom"));
}

TEST(Thread, AProcedureThatReturnsLeavesNoFailure) {
  thread_t thread([](void*) {}, nullptr, "quick");
  EXPECT_TRUE(thread.Wait(10000));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.IsAlive());
  EXPECT_FALSE(thread.HasFailed());
  EXPECT_NO_THROW(thread.RethrowFailure());
}

TEST(Thread, JoinTimesOutWithTheThreadsIdAndName) {
  thread_t thread([](void*) { util::sleep_ms(1000); }, nullptr, "r");
  util::sleep_ms(50);  // the thread stores its id when it starts running
  const std::string id = std::to_string(thread.GetThreadId());
  EXPECT_EQ(
      "Thread not finished within [100] milliseconds.\nFailed to wait for thread [" + id + "](r) to finish.",
      what_of([&] { thread.Join(100); }));
  EXPECT_NO_THROW(thread.Join(10000));
}

TEST(Thread, ADestructorRunningOnTheThreadItselfDoesNotJoin) {
  struct self_owned_t {
    thread_t* thread = nullptr;
    std::atomic<bool> go{false};
    std::atomic<bool> deleted{false};
    std::atomic<pid_t> task{0};
  } shared;
  shared.thread = new thread_t(
      [](void* arg) {
        auto* self = static_cast<self_owned_t*>(arg);
        self->task = current_task();
        while (!self->go) {
          util::sleep_ms(1);
        }
        delete self->thread;
        self->deleted = true;
      },
      &shared, "self");
  shared.go = true;
  for (int i = 0; i < 5000 && !shared.deleted; ++i) {
    util::sleep_ms(1);
  }
  EXPECT_TRUE(shared.deleted);
  // The thread still closes its registrations (and logs) after the procedure; `shared` must outlive it.
  EXPECT_TRUE(wait_for_task_end(shared.task)) << "the thread that let itself go is still running";
}

TEST(Thread, TerminateCancelsABlockedThreadAndTheDestructorDoesNotJoinAgain) {
  struct blocked_t {
    int fds[2];
    std::atomic<bool> reading{false};
  } blocked;
  ASSERT_EQ(0, pipe(blocked.fds));
  // Right after construction the thread may not even have started; the request then waits for the
  // procedure's first cancellation point.
  for (const bool started : {true, false}) {
    blocked.reading = false;
    thread_t thread(
        [](void* arg) {
          auto* self = static_cast<blocked_t*>(arg);
          self->reading = true;
          char byte;
          // read() is a cancellation point; nobody ever writes.
          ssize_t ignored = read(self->fds[0], &byte, 1);
          (void)ignored;
        },
        &blocked, "blocked");
    while (started && !blocked.reading) {
      util::sleep_ms(1);
    }
    const std::string id = std::to_string(thread.GetThreadId());
    EXPECT_NO_THROW(thread.Terminate()) << started;
    // The cancelled procedure cannot set the finished event itself.
    EXPECT_FALSE(thread.IsRunning()) << started;
    EXPECT_TRUE(thread.Wait(0)) << started;
    EXPECT_NO_THROW(thread.Join(0)) << started;
    EXPECT_EQ("Cannot terminate thread [" + id + "](blocked): the thread has already been joined.",
              what_of([&] { thread.Terminate(); }))
        << started;
  }
  close(blocked.fds[0]);
  close(blocked.fds[1]);
}

// A receiver whose every write is a cancellation point, as a log file's write() is.
class cancellation_point_receiver_t : public logging_test::memory_receiver_t {
 public:
  void write(const std::string& text) override {
    pthread_testcancel();
    memory_receiver_t::write(text);
  }
};

TEST(Thread, ACancellationRequestIsNeverActedOnInALogCallOrTheClosingSteps) {
  const auto receiver = boost::make_shared<cancellation_point_receiver_t>();
  const boost::shared_ptr<logging::log_t> log = logging::log_t::instance();
  log->set_receiver(receiver);
  {
    // The request that Terminate sends is made certain to be pending while a trace ends: its
    // destructor, which may not throw, logs " Failed."; then the procedure returns and the thread
    // closes its registrations, which log too. Unwinding from any of these log calls would end the
    // process.
    thread_t thread(
        [](void*) {
          logging::trace_t trace(logging::default_section(), "Cancelled step");
          pthread_cancel(pthread_self());
        },
        nullptr, "cancelled");
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_FALSE(thread.HasFailed());
    EXPECT_NO_THROW(thread.Terminate());
  }
  log->set_receiver(logging::receiver_ptr_t());
  const lines_t lines = logging_test::record_bodies(*receiver);
  EXPECT_EQ(1u, count_lines(lines, "         | Cancelled step"));
  EXPECT_EQ(1u, count_lines(lines, "         | Cancelled step Failed."));
  EXPECT_EQ(1u, count_lines(lines, "         | Thread finished. Role: 'cancelled'."));
}

// Threads that still log, start and end threads while the process exits: the process log, its
// sections, the thread registries and the workload counters must outlive every static destructor.
// Before they did, such a process died now and then (a crash in a trace's end, a lock error in the
// counters), so each round is a fresh child that must exit with its own status.
TEST(Thread, ThreadsStillLoggingWhileTheProcessExitsDoNotCrashIt) {
#if defined(__SANITIZE_THREAD__)
  const int rounds = 5;  // each exit takes seconds there
#else
  const int rounds = 20;
#endif
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      logging::log_t::instance()->set_receiver(boost::make_shared<logging_test::memory_receiver_t>());
      static std::atomic<int> busy{0};
      const auto log_for_ever = [](void*) {
        ++busy;
        for (;;) {
          logging::trace_t trace(logging::default_section(), "Still working");
        }
      };
      const auto start_and_join_for_ever = [](void*) {
        ++busy;
        for (;;) {
          thread_t([](void*) { logging::default_section().info("short-lived"); }, nullptr, "short")
              .Join(10000);
        }
      };
      // Never deleted: the threads run until the process ends under them. Held by a static that no
      // destructor clears, so that LeakSanitizer's check at the exit finds them reachable; volatile,
      // since nothing reads it and the stores would otherwise be dropped.
      [[maybe_unused]] static thread_t* volatile running[3] = {};
      running[0] = new thread_t(log_for_ever, nullptr, "logger 1");
      running[1] = new thread_t(log_for_ever, nullptr, "logger 2");
#if defined(__SANITIZE_THREAD__)
      // ThreadSanitizer reports a thread that has ended but is not joined yet when the process exits,
      // which the starter leaves behind by design; the loggers alone still run into the exit.
      (void)start_and_join_for_ever;
      const int threads = 2;
#else
      running[2] = new thread_t(start_and_join_for_ever, nullptr, "starter");
      const int threads = 3;
#endif
      while (busy < threads) util::sleep_ms(1);
      std::exit(7);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "round " << round << ", status " << status;
  }
}

TEST(Thread, WithoutAThreadTheOperationsThatNeedOneSaySo) {
  thread_t thread([](void*) {}, nullptr, "gone");
  synch::thread_test_peer_t::DropThread(thread);
  EXPECT_EQ("Cannot terminate thread: m_ptr_boost_thread not set.", what_of([&] { thread.Terminate(); }));
  EXPECT_EQ("Cannot get thread id. m_ptr_boost_thread not set.", what_of([&] { thread.GetThreadId(); }));
  EXPECT_EQ("Cannot get thread id: m_ptr_boost_thread not set.", what_of([&] { thread.IsAlive(); }));
}

}  // namespace
