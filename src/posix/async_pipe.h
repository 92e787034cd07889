#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Both ends of a pipe in non-blocking mode: reads and writes never wait, and two timed waits tell
// when the pipe can be read or written. Owns its descriptors and closes whichever are still open when
// it is destroyed. Used from one thread at a time.
class CAsyncPipe {
 public:
  // Read end first, then write end, as pipe() returns them; either may be -1, not both ("Bad pipe
  // files descriptors.").
  CAsyncPipe(int readFd, int writeFd);
  ~CAsyncPipe();
  CAsyncPipe(const CAsyncPipe&) = delete;
  CAsyncPipe& operator=(const CAsyncPipe&) = delete;

  // The count read; 0 at the end of the stream, -1 when no data is there now.
  int64_t Read(void* buffer, size_t size);
  // The count written, possibly short; 0 when the pipe takes nothing now.
  int64_t Write(const void* data, size_t length);

  // True when the read end has data (or the write end room), false once the time-out passed; a
  // negative time-out waits without limit. A closed end is refused at once rather than polled, since
  // poll never reports descriptor -1 ready.
  bool WaitDataForRead(const long& timeoutMs);
  bool WaitDataForWrite(const long& timeoutMs);

  // Closes both ends; Read and Write then refuse with "Pipe was closed.".
  void Close();
  // Close one end only; IsClosed() stays as it was.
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
