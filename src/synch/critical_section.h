#pragma once

#include <pthread.h>

#include <boost/shared_ptr.hpp>

#include "synch/abstract_lock.h"

namespace synch {

// One recursive mutex behind both sides, so readers exclude each other as well as writers. The
// holding thread may take it again through either side and releases it as often as it took it.
// Failures throw posix::errno_exc_t with the number the pthread call returned.
class CCriticalSection : public CAbstractLock {
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  static boost::shared_ptr<CCriticalSection> Create();

  void ReadLock() override;
  void ReadUnlock() override;
  void WriteLock() override;
  void WriteUnlock() override;

 private:
  void Lock();
  void Unlock();

  pthread_mutex_t m_mutex;
};

}  // namespace synch
