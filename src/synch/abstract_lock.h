#pragma once

namespace synch {

// Four lock operations. This base locks nothing: a guard on it never blocks and never fails.
class CAbstractLock {
 public:
  virtual ~CAbstractLock() {}
  virtual void ReadLock() {}
  virtual void ReadUnlock() {}
  virtual void WriteLock() {}
  virtual void WriteUnlock() {}
};

}  // namespace synch
