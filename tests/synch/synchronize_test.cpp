/*
 * Tests the scoped guards RSynchronize and WSynchronize over lock objects. A null lock pointer is
 * refused at construction with a runtime_exc_t. Guards on one CCriticalSection nest within a
 * thread, while another thread waits until the outermost guard ends. Guards on a plain
 * CAbstractLock never block, and an unlock that fails in a guard's destructor is logged as a chain
 * of error lines instead of thrown. A manual-reset event with a timed Wait shows whether the other
 * thread got the lock.
 */
#include "synch/synchronize.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <thread>
#include <vector>

#include "exc/runtime_exc.h"
#include "posix/posix_manual_reset_event.h"
#include "support/log_capture.h"
#include "synch/critical_section.h"
#include "synch/current_thread_id.h"

namespace {

using synch::CAbstractLock;
using synch::CCriticalSection;
using synch::RSynchronize;
using synch::WSynchronize;

TEST(Synchronize, AnEmptyLockPointerIsRefused) {
  const boost::shared_ptr<CAbstractLock> none;
  // Both guard kinds are checked with the same null pointer.
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    try {
      if (write) {
        WSynchronize guard(none);
      } else {
        RSynchronize guard(none);
      }
      // Reached only if the constructor returned, which would mean the null was accepted.
      FAIL() << "nothing thrown";
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_STREQ("Failed to synchronize {null} object", e.what());
    }
  }
}

TEST(Synchronize, NestedGuardsInOneThreadDoNotBlockAndOthersWaitForTheOutermost) {
  const boost::shared_ptr<CCriticalSection> section = CCriticalSection::Create();
  posix::posix_manual_reset_event_t acquired(false);
  std::thread other;
  {
    WSynchronize outer(section);
    {
      // A read guard and a write guard taken inside a write guard by the same thread return
      // without blocking.
      RSynchronize read(section);
      WSynchronize write(section);
      other = std::thread([&] {
        RSynchronize guard(section);
        acquired.Set();
      });
      // 100 ms without the event shows that the other thread is still blocked while all three
      // guards are held.
      EXPECT_FALSE(acquired.Wait(100));
    }
    // Releasing the inner read and write guards is not enough: the outer write guard still keeps
    // the other thread out.
    EXPECT_FALSE(acquired.Wait(100));
  }
  // Once the outermost guard is gone, the other thread takes its read lock; the 10 s limit only
  // bounds a hung test.
  EXPECT_TRUE(acquired.Wait(10000));
  other.join();
}

TEST(Synchronize, GuardsOnThePlainLockNeverBlock) {
  // The base CAbstractLock excludes no one: another thread takes both guards while this one holds
  // a write guard.
  const auto lock = boost::make_shared<CAbstractLock>();
  posix::posix_manual_reset_event_t acquired(false);
  WSynchronize held(lock);
  std::thread other([&] {
    WSynchronize guard(lock);
    RSynchronize read(lock);
    acquired.Set();
  });
  EXPECT_TRUE(acquired.Wait(10000));
  other.join();
}

TEST(Synchronize, CreateGivesADistinctSectionEachTime) {
  EXPECT_NE(CCriticalSection::Create(), CCriticalSection::Create());
}

TEST(Synchronize, AFailingUnlockIsLoggedAndDoesNotThrow) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer stops the process at the unlock of an unlocked mutex, which is the "
                  "only way this test has to make an unlock fail.";
#endif
  struct Case {
    bool write;
    std::string text;
  };
  for (const Case& c :
       {Case{false, "Failed to destroy RSynchronize"}, Case{true, "Failed to destroy WSynchronize"}}) {
    SCOPED_TRACE(c.text);
    logging_test::log_capture_t log;
    const auto section = CCriticalSection::Create();
    {
      if (c.write) {
        WSynchronize guard(section);
        // Unlocking by hand leaves the guard's own unlock, in its destructor, to fail on a mutex
        // that is no longer locked.
        section->WriteUnlock();
      } else {
        RSynchronize guard(section);
        section->ReadUnlock();
      }
    }
    // The last logged line names this thread's id, since the destructor ran on it.
    const std::string thread = std::to_string(synch::GetCurrentThreadId());
    // The lines from the guard's own message on: the error, the system error text, the section's
    // message and the note naming the thread.
    EXPECT_EQ(
        (std::vector<std::string>{"         | ERR |" + c.text, "         | >>  |Operation not permitted",
                                  "         | >>  |Failed to unlock critical section",
                                  "         | >>  |An exception was thrown from thread [" + thread + "]."}),
        log.lines_from(c.text));
  }
}

}  // namespace
