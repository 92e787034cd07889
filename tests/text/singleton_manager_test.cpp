/*
 * Checks CSingletonManager, which after Init hands out one shared instance per requested type
 * until Dispose. The tests cover calls before Init or after Dispose, a second Init, concurrent
 * first requests, a constructor that throws, a type that asks for itself while being built, and
 * requests made while the global lock is held. The manager is process-wide, so each test that
 * calls Init also calls Dispose, leaving the next test an uninitialized manager.
 */
#include "text/singleton_manager.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exc/runtime_exc.h"
#include "support/what_of.h"

namespace {

using util::CSingletonManager;

// Two plain types with different values show that instances are kept per type.
struct first_t {
  int value = 1;
};
struct second_t {
  int value = 2;
};

// Counts constructor calls, so a test can show that a failed creation is not tried again.
int failing_constructions = 0;
struct failing_t {
  failing_t() {
    ++failing_constructions;
    throw std::runtime_error("constructor failed");
  }
};

// Keeps the message of the self-request made inside the constructor, since the constructor must
// return normally for the outer request to succeed.
std::string recursive_failure;
struct recursive_t {
  recursive_t() {
    recursive_failure = what_of([] { CSingletonManager::GetInstance<recursive_t>(); });
    // Other types may be requested while this one is being built.
    CSingletonManager::GetInstance<first_t>();
  }
};

// Both getting and disposing fail before Init. The get message gains a --tr: line naming the type.
TEST(SingletonManager, RequestsBeforeInitFail) {
  EXPECT_EQ(
      "Singleton manager is not initialized\n--tr:Failed to get singleton. Type: [N12_GLOBAL__N_17first_tE]",
      what_of([] { CSingletonManager::GetInstance<first_t>(); }));
  EXPECT_THROW(CSingletonManager::GetInstance<first_t>(), util::CSingletonManagerIsNotInitializedExc);
  EXPECT_EQ("Singleton manager is not initialized\n--tr:Failed to dispose singleton manager",
            what_of([] { CSingletonManager::Dispose(); }));
}

// Dispose only drops the manager's own hold, so the pointer kept here still reaches the old
// instance. A later Init builds a fresh one.
TEST(SingletonManager, OneInstancePerTypeUntilDispose) {
  CSingletonManager::Init();
  const auto first = CSingletonManager::GetInstance<first_t>();
  EXPECT_EQ(first, CSingletonManager::GetInstance<first_t>());
  EXPECT_EQ(2, CSingletonManager::GetInstance<second_t>()->value);
  EXPECT_EQ("Singleton manager is already initialized", what_of([] { CSingletonManager::Init(); }));
  EXPECT_EQ(first, CSingletonManager::GetInstance<first_t>());

  CSingletonManager::Dispose();
  EXPECT_EQ(1, first->value);  // still alive for its holder
  EXPECT_THROW(CSingletonManager::Dispose(), util::CSingletonManagerIsNotInitializedExc);

  CSingletonManager::Init();
  EXPECT_NE(first, CSingletonManager::GetInstance<first_t>());
  CSingletonManager::Dispose();
}

// Atomic because several threads would run this constructor at once if creation were not
// serialized; the sleep widens that window.
std::atomic<int> slow_constructions(0);
struct slow_t {
  slow_t() {
    ++slow_constructions;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

// All eight threads ask for the same type before any instance exists. A single construction and
// eight equal pointers show that they share the first creation.
TEST(SingletonManager, ConcurrentFirstRequestsShareOneInstance) {
  CSingletonManager::Init();
  std::vector<boost::shared_ptr<slow_t>> got(8);
  std::vector<std::thread> threads;
  for (auto& slot : got) threads.emplace_back([&slot] { slot = CSingletonManager::GetInstance<slow_t>(); });
  for (auto& t : threads) t.join();
  CSingletonManager::Dispose();
  EXPECT_EQ(1, slow_constructions.load());
  for (const auto& p : got) EXPECT_EQ(got.front(), p);
}

// The first request reports the constructor's own error. Later requests throw
// CSingletonIsNotInitializedExc without building again, as the count of 1 shows.
TEST(SingletonManager, FailedCreationIsNotRetried) {
  CSingletonManager::Init();
  EXPECT_EQ("constructor failed\n--tr:Failed to get singleton. Type: [N12_GLOBAL__N_19failing_tE]",
            what_of([] { CSingletonManager::GetInstance<failing_t>(); }));
  EXPECT_EQ(
      "Singleton is not created. Type: [N12_GLOBAL__N_19failing_tE]\n"
      "--tr:Failed to get singleton. Type: [N12_GLOBAL__N_19failing_tE]",
      what_of([] { CSingletonManager::GetInstance<failing_t>(); }));
  EXPECT_THROW(CSingletonManager::GetInstance<failing_t>(), util::CSingletonIsNotInitializedExc);
  EXPECT_EQ(1, failing_constructions);
  CSingletonManager::Dispose();
}

// The inner self-request fails, while the outer request and the request for first_t inside the
// constructor both succeed.
TEST(SingletonManager, TypeRequestingItselfWhileBeingBuiltFails) {
  CSingletonManager::Init();
  CSingletonManager::GetInstance<recursive_t>();
  EXPECT_EQ(
      "Singleton is not created. Type: [N12_GLOBAL__N_111recursive_tE]\n"
      "--tr:Failed to get singleton. Type: [N12_GLOBAL__N_111recursive_tE]",
      recursive_failure);
  CSingletonManager::Dispose();
}

// While the global lock is held exclusively, a request fails at once with the locked message
// instead of waiting for the lock.
TEST(SingletonManager, RequestsDuringInitOrDisposeFailAtOnce) {
  boost::unique_lock<boost::shared_mutex> held(CSingletonManager::GetGlobalLock());
  EXPECT_EQ(
      "Singleton manager is locked for initializion\n--tr:Failed to get singleton. Type: "
      "[N12_GLOBAL__N_17first_tE]",
      what_of([] { CSingletonManager::GetInstance<first_t>(); }));
}

// throw_copy and clone keep the derived exception class, and clone also keeps the message.
TEST(SingletonManager, ExceptionsKeepTheirClassWhenCopied) {
  const util::CSingletonIsNotInitializedExc not_created("a");
  const util::CSingletonManagerIsNotInitializedExc not_initialized("b");
  EXPECT_THROW(not_created.throw_copy(), util::CSingletonIsNotInitializedExc);
  EXPECT_THROW(not_initialized.throw_copy(), util::CSingletonManagerIsNotInitializedExc);
  EXPECT_TRUE(boost::dynamic_pointer_cast<util::CSingletonIsNotInitializedExc>(not_created.clone()));
  EXPECT_TRUE(
      boost::dynamic_pointer_cast<util::CSingletonManagerIsNotInitializedExc>(not_initialized.clone()));
  EXPECT_EQ("b", std::string(not_initialized.clone()->what()));
}

}  // namespace
