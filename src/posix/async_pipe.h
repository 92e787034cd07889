#pragma once

namespace posix {

// Both ends of a pipe in non-blocking mode. Owns its descriptors and closes whichever are still open
// when it is destroyed.
class CAsyncPipe {
 public:
  // Read end first, then write end, as pipe() returns them; either may be -1, not both.
  CAsyncPipe(int readFd, int writeFd);
  ~CAsyncPipe();
  CAsyncPipe(const CAsyncPipe&) = delete;
  CAsyncPipe& operator=(const CAsyncPipe&) = delete;

  void Close();
  void CloseRead();
  void CloseWrite();

  bool IsClosed() const { return m_closed; }
  int GetReadFd() const { return m_readFd; }
  int GetWriteFd() const { return m_writeFd; }

 private:
  int m_readFd;
  int m_writeFd;
  bool m_closed;
};

}  // namespace posix
