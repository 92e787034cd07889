/*
 * Tests the process-wide registry that maps each thread to a shared stop event. It checks that
 * every call returns the same registry, that Set replaces and Remove erases the calling thread's
 * entry, and that a child thread copies its creator's entry by the creator's numeric thread id.
 * The copy is made either through InheritFromThread directly or through a
 * CStopEvtThreadRegistration whose scope bounds the inherited entry. The registry is shared by the
 * whole process, so tests that rely on an absent entry remove the calling thread's entry first.
 * Child threads are joined before the values they captured are checked.
 */
#include "synch/stop_evt_collection.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <thread>

#include "synch/current_thread_id.h"

namespace {

using synch::CStopEvt;
using synch::CStopEvtCollection;
using synch::CStopEvtThreadRegistration;
using stop_evt_ptr_t = boost::shared_ptr<CStopEvt>;

TEST(StopEvtCollection, IsOneProcessWideRegistry) {
  // Instance returns a pointer-like handle: true means a registry exists, and equality across
  // calls shows that each call yields the same object.
  EXPECT_TRUE(CStopEvtCollection::Instance());
  EXPECT_EQ(CStopEvtCollection::Instance(), CStopEvtCollection::Instance());
}

TEST(StopEvtCollection, SetReplacesAndRemoveForgetsTheCallingThreadsEntry) {
  auto registry = CStopEvtCollection::Instance();
  EXPECT_FALSE(registry->GetForCurrentThread());
  // Removing when there may be no entry is called without a guard; after it the test starts from a
  // known empty entry.
  registry->RemoveCurrentThread();

  auto first = boost::make_shared<CStopEvt>();
  auto second = boost::make_shared<CStopEvt>("second");
  registry->SetForCurrentThread(first);
  // A second Set replaces the first entry rather than adding one, so Get returns second.
  registry->SetForCurrentThread(second);
  EXPECT_EQ(second, registry->GetForCurrentThread());
  registry->RemoveCurrentThread();
  EXPECT_FALSE(registry->GetForCurrentThread());
  EXPECT_EQ("Operation is terminated.", first->GetReason());
}

TEST(StopEvtCollection, ARegisteredThreadInheritsItsCreatorsStopEventForItsLifetime) {
  auto registry = CStopEvtCollection::Instance();
  auto stop = boost::make_shared<CStopEvt>();
  registry->SetForCurrentThread(stop);
  // Captured on the creating thread, because calling GetCurrentThreadId inside the lambda would
  // give the child's own id.
  const uint32_t creator = synch::GetCurrentThreadId();

  stop_evt_ptr_t during;
  stop_evt_ptr_t after;
  std::thread child([&] {
    {
      // The registration copies the creator's entry into the child's slot, and leaving this inner
      // scope removes it again, which is why after is empty.
      CStopEvtThreadRegistration registration(creator);
      during = registry->GetForCurrentThread();
    }
    after = registry->GetForCurrentThread();
  });
  child.join();

  EXPECT_EQ(stop, during);
  EXPECT_FALSE(after);
  // Inheriting leaves the creator's own entry in place.
  EXPECT_EQ(stop, registry->GetForCurrentThread());
}

TEST(StopEvtCollection, InheritingCopiesTheCreatorsEntryEvenWhenEmptyAndNothingWithoutOne) {
  // The child holds an entry of its own first, so an inherited empty entry and no entry at all
  // can be told apart: only the first replaces it.
  auto registry = CStopEvtCollection::Instance();
  auto creators_stop = boost::make_shared<CStopEvt>("creator");
  auto childs_own = boost::make_shared<CStopEvt>("own");
  // creator_has_entry separates an entry that holds a null pointer from no entry at all;
  // creator_entry is stored only when it is true.
  struct Case {
    std::string name;
    bool creator_has_entry;
    stop_evt_ptr_t creator_entry;
    stop_evt_ptr_t expected;
  };
  const Case cases[] = {
      {"creator's stop event", true, creators_stop, creators_stop},
      {"creator's empty entry", true, stop_evt_ptr_t(), stop_evt_ptr_t()},
      {"creator without entry", false, stop_evt_ptr_t(), childs_own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever a previous case left for this thread, so the creator's state is exactly what
    // the case describes.
    registry->RemoveCurrentThread();
    if (c.creator_has_entry) registry->SetForCurrentThread(c.creator_entry);
    const uint32_t creator = synch::GetCurrentThreadId();
    stop_evt_ptr_t seen;
    std::thread child([&] {
      registry->SetForCurrentThread(childs_own);
      registry->InheritFromThread(creator);
      seen = registry->GetForCurrentThread();
      // The child removes its entry before it ends, so the shared registry keeps no slot for a
      // finished thread.
      registry->RemoveCurrentThread();
    });
    child.join();
    EXPECT_EQ(c.expected, seen);
  }
  // Leaves no entry for this thread behind for the tests that follow.
  registry->RemoveCurrentThread();
}

TEST(StopEvtCollection, ACreatorWithoutEntryGivesTheRegisteredThreadNone) {
  auto registry = CStopEvtCollection::Instance();
  registry->RemoveCurrentThread();
  const uint32_t creator = synch::GetCurrentThreadId();
  // Starts true, so the check fails if the child never reached the assignment.
  bool had_entry = true;
  std::thread child([&] {
    CStopEvtThreadRegistration registration(creator);
    // Converting the shared pointer to bool gives false both for no entry and for an empty one.
    had_entry = static_cast<bool>(registry->GetForCurrentThread());
  });
  child.join();
  EXPECT_FALSE(had_entry);
}

}  // namespace
