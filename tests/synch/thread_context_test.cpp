/*
 * Tests CThreadContext, a per-thread record with an optional parent link, an unrestricted flag, an
 * inherited id and a stack of time-ratio counters. Unrestricted is taken from the parent unless
 * the child disables inheritance. The inherited id is looked up in the nearest ancestor that holds
 * one at the moment it is asked for. The counter stack keeps its top counter running, pausing it
 * on a push and resuming the one below when the top is popped. GetCurrent and
 * GetCurrentFromRegistry each give a separate context per thread, and a test peer reads each
 * counter's state, stamp and amount.
 */
#include "synch/thread_context.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <thread>

#include "workload/time_ratio_counter.h"
#include "workload/time_ratio_counter_peer.h"

namespace {

using synch::CThreadContext;
using workload::CTimeRatioCounter;
using Peer = workload::CTimeRatioCounterTestPeer;
using context_ptr_t = boost::shared_ptr<CThreadContext>;
using counter_ptr_t = boost::shared_ptr<CTimeRatioCounter>;

// Values of Peer::State for a counter that was never touched, one that runs, and one that was
// paused or stopped.
const int32_t kNew = 0;
const int32_t kRunning = 1;
const int32_t kStopped = 2;

// Builds a fresh context linked to parent, which is how these tests make a chain.
context_ptr_t child_of(const context_ptr_t& parent) {
  auto child = boost::make_shared<CThreadContext>();
  child->SetParent(parent);
  return child;
}

counter_ptr_t make_counter() { return boost::make_shared<CTimeRatioCounter>(boost::none); }

TEST(ThreadContext, UnrestrictedIsInheritedUntilInheritanceIsDisabled) {
  struct Case {
    bool has_parent;
    bool parent_unrestricted;
    bool child_unrestricted;
    bool child_disables;
    bool expected;
  };
  // Each row is has_parent, parent_unrestricted, child_unrestricted, child_disables, expected. In
  // the fourth row the parent is unrestricted, but the child disables inheritance and has no flag
  // of its own, so the result is false. The fifth row shows that a child's own flag survives
  // disabling.
  const Case cases[] = {
      {false, false, false, false, false}, {true, false, false, false, false},
      {true, true, false, false, true},    {true, true, false, true, false},
      {true, false, true, true, true},     {false, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.has_parent << c.parent_unrestricted << c.child_unrestricted
                                    << c.child_disables);
    auto parent = boost::make_shared<CThreadContext>();
    if (c.parent_unrestricted) parent->SetUnrestricted();
    // Without has_parent the child has no parent, so a flag set on parent above cannot reach it.
    auto child = c.has_parent ? child_of(parent) : boost::make_shared<CThreadContext>();
    if (c.child_unrestricted) child->SetUnrestricted();
    if (c.child_disables) child->DisableInheritance();
    EXPECT_EQ(c.expected, child->IsUnrestricted());
  }
}

TEST(ThreadContext, InheritedIdComesFromTheNearestAncestorAtTheTimeOfTheQuestion) {
  auto grandparent = boost::make_shared<CThreadContext>();
  auto parent = child_of(grandparent);
  auto child = child_of(parent);
  // No context in the chain has an id yet, so the optional is empty.
  EXPECT_FALSE(child->GetInheritedId());

  // Set after the child was linked, yet the child sees it: the lookup walks the chain when asked
  // rather than copying at link time.
  grandparent->SetInheritedId(7);
  EXPECT_EQ(7, child->GetInheritedId().get_value_or(-1));
  child->SetInheritedId(3);
  EXPECT_EQ(3, child->GetInheritedId().get_value_or(-1));
  child->ResetInheritedId();
  // Reset removes only the child's own id, exposing the grandparent's again through parent, which
  // holds none.
  EXPECT_EQ(7, child->GetInheritedId().get_value_or(-1));
  EXPECT_EQ(parent, child->GetParent());
}

TEST(ThreadContext, PushPausesTheTopAndPopOfTheTopResumesTheOneBelow) {
  CThreadContext context;
  auto a = make_counter();
  auto b = make_counter();
  context.PushCounter(a);
  context.PushCounter(b);
  // Pushing b paused a, which had been running as the top.
  EXPECT_EQ(kStopped, Peer::State(*a));
  EXPECT_EQ(kRunning, Peer::State(*b));

  const auto t = boost::posix_time::time_from_string("2026-03-04 05:06:07");
  // Popping the top stops b at t with amount 0 and resumes a underneath.
  context.PopCounter(b, t, 0);
  EXPECT_EQ(kRunning, Peer::State(*a));
  EXPECT_EQ(kStopped, Peer::State(*b));
  EXPECT_EQ(t, Peer::Stamp(*b));
  EXPECT_EQ(0u, Peer::Amount(*b));
  ASSERT_EQ(1u, context.GetCounters().size());
  EXPECT_EQ(a, context.GetCounters().front());
}

TEST(ThreadContext, PopBelowTheTopErasesOnlyThatCounterAndStopsItWithItsAmount) {
  CThreadContext context;
  auto a = make_counter();
  auto b = make_counter();
  context.PushCounter(a);
  context.PushCounter(b);
  // Saved to show that popping another counter leaves the top's stamp untouched.
  const auto b_stamp = Peer::Stamp(*b);

  const auto t = boost::posix_time::time_from_string("2026-03-04 05:06:07");
  // a is below the top, so it is erased and stopped with t and 5, while b keeps running.
  context.PopCounter(a, t, 5);
  EXPECT_EQ(kStopped, Peer::State(*a));
  EXPECT_EQ(5u, Peer::Amount(*a));
  EXPECT_EQ(t, Peer::Stamp(*a));
  EXPECT_EQ(kRunning, Peer::State(*b));
  EXPECT_EQ(b_stamp, Peer::Stamp(*b));
  ASSERT_EQ(1u, context.GetCounters().size());
  EXPECT_EQ(b, context.GetCounters().front());
}

TEST(ThreadContext, PopOnAnEmptyStackStillStopsTheCounter) {
  CThreadContext context;
  auto a = make_counter();
  const auto t = boost::posix_time::time_from_string("2026-03-04 05:06:07");
  // There is nothing to erase, yet the counter is still stopped and stamped.
  context.PopCounter(a, t, 0);
  EXPECT_EQ(kStopped, Peer::State(*a));
  EXPECT_EQ(t, Peer::Stamp(*a));
}

TEST(ThreadContext, RemoveCounterErasesEveryEntryWithoutStopping) {
  CThreadContext context;
  auto a = make_counter();
  context.PushCounter(a);
  // The same counter may sit on the stack twice.
  context.PushCounter(a);
  EXPECT_EQ(2u, context.GetCounters().size());
  context.RemoveCounter(a);
  EXPECT_TRUE(context.GetCounters().empty());
  // Removal does not touch state: a stays in the running state its last push left it in.
  EXPECT_EQ(kRunning, Peer::State(*a));
}

TEST(ThreadContext, PauseAndResumeActOnlyOnTheTop) {
  CThreadContext context;
  auto a = make_counter();
  auto b = make_counter();
  // With an empty stack a is not the top, so its state stays new.
  context.PauseIfTop(a);
  EXPECT_EQ(kNew, Peer::State(*a));
  context.PushCounter(a);
  context.PushCounter(b);
  // a is below b, so resuming it does nothing and it stays paused.
  context.ResumeIfTop(a);
  EXPECT_EQ(kStopped, Peer::State(*a));
  // b is the top, so Pause stops it and Resume starts it again.
  context.PauseIfTop(b);
  EXPECT_EQ(kStopped, Peer::State(*b));
  context.ResumeIfTop(b);
  EXPECT_EQ(kRunning, Peer::State(*b));
}

TEST(ThreadContext, EachThreadHasItsOwnCurrentContext) {
  const context_ptr_t mine = CThreadContext::GetCurrent();
  // Repeated calls on one thread give the same context.
  EXPECT_EQ(mine, CThreadContext::GetCurrent());
  context_ptr_t theirs;
  context_ptr_t theirs_again;
  std::thread other([&] {
    theirs = CThreadContext::GetCurrent();
    theirs_again = CThreadContext::GetCurrent();
  });
  other.join();
  ASSERT_TRUE(theirs);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(theirs, theirs_again);
  // The thread has ended and released its slot: only this test's pointers are left.
  EXPECT_EQ(2, theirs.use_count());
}

TEST(ThreadContext, TheRegistryContextIsASecondContextKeptPerThread) {
  const context_ptr_t registered = CThreadContext::GetCurrentFromRegistry();
  ASSERT_TRUE(registered);
  // The registry context is a different object from the one GetCurrent returns on the same thread.
  EXPECT_NE(CThreadContext::GetCurrent(), registered);
  EXPECT_EQ(registered, CThreadContext::GetCurrentFromRegistry());
  context_ptr_t theirs;
  std::thread other([&] { theirs = CThreadContext::GetCurrentFromRegistry(); });
  other.join();
  // Another thread gets a registry context of its own.
  EXPECT_NE(registered, theirs);
}

}  // namespace
