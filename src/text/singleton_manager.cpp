/*
 * Implements the registry's exception types, the throwers that the header templates call, and the
 * lifetime of the process-wide manager. Init and Dispose take the global shared mutex exclusively
 * to create or drop the single manager held in a function-local static pointer. GetInstance takes
 * the same mutex shared, so lifetime changes and requests never overlap.
 */
#include "text/singleton_manager.h"

#include <boost/make_shared.hpp>

#include "exc/runtime_exc.h"

namespace util {

CSingletonIsNotInitializedExc::CSingletonIsNotInitializedExc(const std::string& message)
    : exc::exc_base_t(message) {}

CSingletonIsNotInitializedExc::~CSingletonIsNotInitializedExc() = default;

// clone and throw_copy keep the dynamic type, so code holding only an exc::exc_base_t can copy or
// rethrow this exact exception.
boost::shared_ptr<exc::exc_base_t> CSingletonIsNotInitializedExc::clone() const {
  return boost::make_shared<CSingletonIsNotInitializedExc>(*this);
}

void CSingletonIsNotInitializedExc::throw_copy() const { throw CSingletonIsNotInitializedExc(*this); }

CSingletonManagerIsNotInitializedExc::CSingletonManagerIsNotInitializedExc(const std::string& message)
    : exc::exc_base_t(message) {}

CSingletonManagerIsNotInitializedExc::~CSingletonManagerIsNotInitializedExc() = default;

boost::shared_ptr<exc::exc_base_t> CSingletonManagerIsNotInitializedExc::clone() const {
  return boost::make_shared<CSingletonManagerIsNotInitializedExc>(*this);
}

void CSingletonManagerIsNotInitializedExc::throw_copy() const {
  throw CSingletonManagerIsNotInitializedExc(*this);
}

namespace detail {

void throw_singleton_manager_locked() {
  throw CSingletonManagerIsNotInitializedExc("Singleton manager is locked for initializion");
}

void throw_singleton_manager_not_initialized() {
  throw CSingletonManagerIsNotInitializedExc("Singleton manager is not initialized");
}

void throw_singleton_not_created(const char* type_name) {
  throw CSingletonIsNotInitializedExc(std::string("Singleton is not created. Type: [") + type_name + "]");
}

}  // namespace detail

CSingletonManager::CSingletonManager() = default;

CSingletonManager::~CSingletonManager() {
  try {
    boost::lock_guard<boost::recursive_mutex> guard(m_lock);
    ReleaseValues();
  } catch (const std::exception&) {
    // The lock could not be taken: the entries are freed below all the same.
  }
}

void CSingletonManager::ReleaseValues() {
  // Swapping each value into a local destroys the registry's reference at the end of that
  // iteration. The keys stay, with empty values.
  for (auto& entry : m_registry) {
    boost::any value;
    value.swap(entry.second);
  }
}

boost::shared_ptr<CSingletonManager>& CSingletonManager::GetGlobalInstance() {
  static boost::shared_ptr<CSingletonManager> instance;
  return instance;
}

boost::shared_mutex& CSingletonManager::GetGlobalLock() {
  static boost::shared_mutex lock;
  return lock;
}

void CSingletonManager::Init() {
  boost::unique_lock<boost::shared_mutex> global(GetGlobalLock());
  boost::shared_ptr<CSingletonManager>& instance = GetGlobalInstance();
  if (instance) throw exc::runtime_exc_t("Singleton manager is already initialized");
  instance = boost::make_shared<CSingletonManager>();
}

void CSingletonManager::Dispose() {
  try {
    boost::unique_lock<boost::shared_mutex> global(GetGlobalLock());
    boost::shared_ptr<CSingletonManager>& instance = GetGlobalInstance();
    if (!instance) detail::throw_singleton_manager_not_initialized();
    {
      boost::lock_guard<boost::recursive_mutex> guard(instance->m_lock);
      // Values are released while the global lock is held exclusively, so a singleton whose
      // destructor requests another singleton gets the locked exception instead of waiting.
      instance->ReleaseValues();
    }
    // Resetting drops the global reference, and a destructor run after this finds only empty
    // values.
    instance.reset();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to dispose singleton manager", e);
  }
}

}  // namespace util
