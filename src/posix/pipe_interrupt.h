#pragma once

namespace posix {

// Ends the waits of every CPipe that shares it. Once signalled its read end stays readable for good:
// nothing ever drains it. Both ends are close-on-exec so no child inherits them.
class CPipeInterrupt {
 public:
  CPipeInterrupt();
  ~CPipeInterrupt();
  CPipeInterrupt(const CPipeInterrupt&) = delete;
  CPipeInterrupt& operator=(const CPipeInterrupt&) = delete;

  void Signal();

  int GetReadFd() const { return m_readFd; }
  int GetWriteFd() const { return m_writeFd; }

 private:
  int m_readFd;
  int m_writeFd;
};

}  // namespace posix
