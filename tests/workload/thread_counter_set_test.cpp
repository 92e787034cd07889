/*
 * Tests per-thread counters in CThreadCounterSet. GetCounter returns the same counter for repeated
 * calls on a thread and copies the thread context's inherited id when it creates the counter.
 * RemoveCurrentThread keeps a counter that carries an inherited id. Each test resets the id,
 * because the thread context outlives the test.
 */
#include "workload/thread_counter_set.h"

#include <gtest/gtest.h>

#include "synch/thread_context.h"
#include "workload/thread_workload_scope.h"

namespace {

using workload::CThreadCounterSet;

TEST(ThreadCounterSet, ACounterIsCreatedOnceWithTheContextsInheritedId) {
  CThreadCounterSet set;
  synch::CThreadContext::GetCurrent()->SetInheritedId(7);
  const auto counter = set.GetCounter();
  EXPECT_EQ(counter, set.GetCounter());
  ASSERT_TRUE(counter->GetInheritedId());
  EXPECT_EQ(7, *counter->GetInheritedId());
  synch::CThreadContext::GetCurrent()->ResetInheritedId();
}

TEST(ThreadCounterSet, RemovingTheCurrentThreadKeepsACounterWithAnInheritedId) {
  CThreadCounterSet plain;
  const auto first = plain.GetCounter();
  plain.RemoveCurrentThread();
  // Without an inherited id the counter is dropped, so the next call creates a new one.
  EXPECT_NE(first, plain.GetCounter());

  CThreadCounterSet inherited;
  synch::CThreadContext::GetCurrent()->SetInheritedId(3);
  const auto kept = inherited.GetCounter();
  inherited.RemoveCurrentThread();
  EXPECT_EQ(kept, inherited.GetCounter());
  synch::CThreadContext::GetCurrent()->ResetInheritedId();
}

TEST(ThreadWorkloadScope, ClosesWithoutCountersToRemove) {
  // The scope's destructor completes without throwing even when the thread has no counters.
  EXPECT_NO_THROW({ workload::CThreadWorkloadScope scope; });
}

}  // namespace
