#pragma once

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <exception>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "exc/exc_base.h"
#include "exc/rethrow.h"

namespace util {

class CSingletonIsNotInitializedExc : public exc::exc_base_t {
 public:
  explicit CSingletonIsNotInitializedExc(const std::string& message);
  ~CSingletonIsNotInitializedExc() override;

  boost::shared_ptr<exc::exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

class CSingletonManagerIsNotInitializedExc : public exc::exc_base_t {
 public:
  explicit CSingletonManagerIsNotInitializedExc(const std::string& message);
  ~CSingletonManagerIsNotInitializedExc() override;

  boost::shared_ptr<exc::exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

// A process-wide registry with one shared instance per type, created on its first request and
// released at Dispose or exit. It must be set up with Init first. Requests never wait for Init or
// Dispose: while either holds or awaits the global lock they fail at once.
class CSingletonManager {
 public:
  CSingletonManager();
  ~CSingletonManager();
  CSingletonManager(const CSingletonManager&) = delete;
  CSingletonManager& operator=(const CSingletonManager&) = delete;

  static void Init();
  static void Dispose();

  template <class T>
  static boost::shared_ptr<T> GetInstance();

  static boost::shared_ptr<CSingletonManager>& GetGlobalInstance();
  static boost::shared_mutex& GetGlobalLock();

 private:
  // Empties every entry, destroying the registry's references, in the map's iteration order.
  void ReleaseValues();

  template <class T>
  boost::shared_ptr<T> GetOrCreate();

  boost::recursive_mutex m_lock;
  // An entry with an empty value stands for a type whose instance is being created or whose creation
  // failed: a request for it fails instead of recursing or retrying.
  std::unordered_map<std::type_index, boost::any> m_registry;
};

namespace detail {
[[noreturn]] void throw_singleton_manager_locked();
[[noreturn]] void throw_singleton_manager_not_initialized();
[[noreturn]] void throw_singleton_not_created(const char* type_name);
}  // namespace detail

template <class T>
boost::shared_ptr<T> CSingletonManager::GetInstance() {
  try {
    boost::shared_lock<boost::shared_mutex> global(GetGlobalLock(), boost::try_to_lock);
    if (!global.owns_lock()) detail::throw_singleton_manager_locked();
    const boost::shared_ptr<CSingletonManager> manager = GetGlobalInstance();
    if (!manager) detail::throw_singleton_manager_not_initialized();
    return manager->GetOrCreate<T>();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace(std::string("Failed to get singleton. Type: [") + typeid(T).name() + "]", e);
  }
}

template <class T>
boost::shared_ptr<T> CSingletonManager::GetOrCreate() {
  boost::lock_guard<boost::recursive_mutex> guard(m_lock);
  const std::type_index key(typeid(T));
  const auto found = m_registry.find(key);
  if (found != m_registry.end()) {
    if (found->second.empty()) detail::throw_singleton_not_created(typeid(T).name());
    const boost::shared_ptr<T> existing = boost::any_cast<boost::shared_ptr<T>>(found->second);
    if (existing) return existing;
  }
  // The entry exists before T is built, so T's constructor may request other types but not T.
  m_registry[key] = boost::any();
  const boost::shared_ptr<T> created = boost::make_shared<T>();
  m_registry[key] = created;
  return created;
}

}  // namespace util
