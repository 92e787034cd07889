#pragma once

#include <boost/shared_ptr.hpp>

#include "synch/abstract_lock.h"

namespace synch {

// Scope guards that share ownership of a lock and hold its read (RSynchronize) or write
// (WSynchronize) side for their lifetime. An empty lock pointer throws "Failed to synchronize {null}
// object". A failing unlock is logged as "Failed to destroy RSynchronize" / "Failed to destroy
// WSynchronize" and never leaves the destructor. A guard must end on the thread that built it.
class RSynchronize {
 public:
  explicit RSynchronize(const boost::shared_ptr<CAbstractLock>& lock);
  ~RSynchronize();
  RSynchronize(const RSynchronize&) = delete;
  RSynchronize& operator=(const RSynchronize&) = delete;

 private:
  boost::shared_ptr<CAbstractLock> m_lock;
};

class WSynchronize {
 public:
  explicit WSynchronize(const boost::shared_ptr<CAbstractLock>& lock);
  ~WSynchronize();
  WSynchronize(const WSynchronize&) = delete;
  WSynchronize& operator=(const WSynchronize&) = delete;

 private:
  boost::shared_ptr<CAbstractLock> m_lock;
};

}  // namespace synch
