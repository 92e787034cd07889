/*
 * Wraps one recursive pthread mutex, built from attributes that are destroyed as soon as the mutex
 * exists. Both lock sides lead to the same Lock and Unlock, and every failing pthread call throws
 * with the number it returned.
 */
#include "synch/critical_section.h"

#include "exc/errno_exc.h"

namespace synch {

CCriticalSection::CCriticalSection() {
  pthread_mutexattr_t attributes;
  int rc = pthread_mutexattr_init(&attributes);
  if (rc != 0) {
    throw posix::errno_exc_t("Failed to create critical section", rc);
  }
  // A failed settype skips pthread_mutex_init, and its number is the one thrown after the
  // attributes are destroyed.
  rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) {
    rc = pthread_mutex_init(&m_mutex, &attributes);
  }
  // The attributes are destroyed on success and on failure alike; only a failed
  // pthread_mutexattr_init leaves nothing to destroy.
  pthread_mutexattr_destroy(&attributes);
  if (rc != 0) {
    throw posix::errno_exc_t("Failed to create critical section", rc);
  }
}

CCriticalSection::~CCriticalSection() { pthread_mutex_destroy(&m_mutex); }

boost::shared_ptr<CCriticalSection> CCriticalSection::Create() {
  return boost::shared_ptr<CCriticalSection>(new CCriticalSection());
}

void CCriticalSection::ReadLock() { Lock(); }

void CCriticalSection::ReadUnlock() { Unlock(); }

void CCriticalSection::WriteLock() { Lock(); }

void CCriticalSection::WriteUnlock() { Unlock(); }

void CCriticalSection::Lock() {
  const int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    throw posix::errno_exc_t("Failed to lock critical section", rc);
  }
}

void CCriticalSection::Unlock() {
  const int rc = pthread_mutex_unlock(&m_mutex);
  if (rc != 0) {
    throw posix::errno_exc_t("Failed to unlock critical section", rc);
  }
}

}  // namespace synch
