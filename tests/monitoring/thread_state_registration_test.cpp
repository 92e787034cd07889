/*
 * Checks CThreadStateRegistration: while one lives on a thread, the process-wide collection holds
 * a record for that thread under the given role and a start line is logged; when it is destroyed a
 * finish line is logged and the thread has no record. With collection logging switched off,
 * registration still happens but nothing is written.
 */
#include "monitoring/thread_state_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "monitoring/thread_state.h"
#include "monitoring/thread_states_collection.h"
#include "support/log_capture.h"

namespace {

using monitoring::CThreadStateRegistration;
using monitoring::CThreadStatesCollection;
using lines_t = std::vector<std::string>;

// What a worker thread saw, filled in on that thread and read after join; found_after starts true,
// so only a lookup that really came back empty passes EXPECT_FALSE.
struct observed_t {
  uint32_t thread_id = 0;
  std::string role_during;
  bool found_after = true;
};

observed_t run_registered(const std::string& role, int32_t parent_id) {
  observed_t seen;
  std::thread thread([&] {
    seen.thread_id = util::get_current_thread_id();
    {
      CThreadStateRegistration registration(role, parent_id);
      const auto state = CThreadStatesCollection::Instance()->GetCurrentThreadState();
      seen.role_during = state ? state->GetRole() : "<none>";
    }
    seen.found_after = static_cast<bool>(CThreadStatesCollection::Instance()->GetCurrentThreadState());
  });
  thread.join();
  return seen;
}

TEST(ThreadStateRegistration, LogsStartAndFinishAndRegistersForItsLifetime) {
  logging_test::log_capture_t log;
  // The parent id travels as int32_t and is printed back as uint32_t, which for this thread's own
  // id gives the same digits.
  const int32_t parent = static_cast<int32_t>(util::get_current_thread_id());
  const observed_t seen = run_registered("R", parent);

  EXPECT_EQ("R", seen.role_during);
  EXPECT_FALSE(seen.found_after);
  EXPECT_EQ((lines_t{"         | Thread started.  Role: 'R', thread id: " + std::to_string(seen.thread_id) +
                         ", parent id: " + std::to_string(static_cast<uint32_t>(parent)) + ".",
                     "         | Thread finished. Role: 'R'."}),
            log.lines_from("Thread started.  Role: 'R'"));
}

TEST(ThreadStateRegistration, TheParentIdPrintsUnsigned) {
  logging_test::log_capture_t log;
  // -2 as int32_t printed through uint32_t gives 2^32 - 2 = 4294967294.
  const observed_t seen = run_registered("P", -2);
  EXPECT_EQ((lines_t{"         | Thread started.  Role: 'P', thread id: " + std::to_string(seen.thread_id) +
                         ", parent id: 4294967294.",
                     "         | Thread finished. Role: 'P'."}),
            log.lines_from("Thread started.  Role: 'P'"));
}

TEST(ThreadStateRegistration, WithLoggingOffTheThreadIsStillRegisteredButNothingIsLogged) {
  logging_test::log_capture_t log;
  // Logging is switched back on right after, since the collection is a singleton and later tests
  // expect its lines.
  CThreadStatesCollection::Instance()->SetLoggingEnabled(false);
  const observed_t seen = run_registered("quiet", 1);
  CThreadStatesCollection::Instance()->SetLoggingEnabled(true);

  EXPECT_EQ("quiet", seen.role_during);
  EXPECT_FALSE(seen.found_after);
  EXPECT_TRUE(log.lines_from("'quiet'").empty());
}

}  // namespace
