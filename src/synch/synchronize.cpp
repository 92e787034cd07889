/*
 * Scope guards built on two helpers. check_lock rejects an empty lock pointer before any locking.
 * release calls the unlock member chosen by its template argument and drops the guard's share of
 * the lock whether or not the unlock threw.
 */
#include "synch/synchronize.h"

#include <exception>

#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"

namespace synch {

namespace {

void check_lock(boost::shared_ptr<CAbstractLock>& lock) {
  if (!lock) {
    lock.reset();
    throw exc::runtime_exc_t("Failed to synchronize {null} object");
  }
}

template <void (CAbstractLock::*Unlock)()>
void release(boost::shared_ptr<CAbstractLock>& lock, const char* failure_text) {
  try {
    ((*lock).*Unlock)();
    lock.reset();
  } catch (const std::exception& e) {
    lock.reset();
    // A failing log call is swallowed as well, since this runs inside a destructor.
    try {
      logging::default_section().error_with_exception(failure_text, e);
    } catch (...) {
    }
  }
}

}  // namespace

RSynchronize::RSynchronize(const boost::shared_ptr<CAbstractLock>& lock) : m_lock(lock) {
  check_lock(m_lock);
  m_lock->ReadLock();
}

RSynchronize::~RSynchronize() {
  release<&CAbstractLock::ReadUnlock>(m_lock, "Failed to destroy RSynchronize");
}

WSynchronize::WSynchronize(const boost::shared_ptr<CAbstractLock>& lock) : m_lock(lock) {
  check_lock(m_lock);
  m_lock->WriteLock();
}

WSynchronize::~WSynchronize() {
  release<&CAbstractLock::WriteUnlock>(m_lock, "Failed to destroy WSynchronize");
}

}  // namespace synch
