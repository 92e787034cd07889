#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "posix/pipe_interrupt.h"

namespace posix {

class CAsyncPipe;

// One anonymous pipe: a blocking write and a read that waits with poll and can be ended early by an
// interrupt shared between several pipes. The descriptors are not close-on-exec: a forked child
// inherits them and closes or redirects them itself.
class CPipe {
 public:
  ~CPipe();
  CPipe(const CPipe&) = delete;
  CPipe& operator=(const CPipe&) = delete;

  // Reads until the buffer is full, end of file, or the interrupt ends a wait. Data already in the
  // pipe and an end of file win over the interrupt.
  int64_t Read(void* buffer, int64_t size);
  int64_t Write(const void* data, int64_t size);

  void AttachToStdOut();
  void AttachToStdErr();
  void AttachToStdIn();

  void Close();
  void CloseWriteEnd();
  void CloseReadEnd();

  int GetReadFd() const { return m_readFd; }
  int GetWriteFd() const { return m_writeFd; }

  // Moves both descriptors into a non-blocking pipe; this pipe owns nothing afterwards.
  boost::shared_ptr<CAsyncPipe> ToAsyncPipe();

 private:
  friend boost::shared_ptr<CPipe> CreatePipe(const boost::shared_ptr<CPipeInterrupt>& interrupt);
  friend boost::shared_ptr<CPipe> CreatePipe(int readFd, int writeFd,
                                             const boost::shared_ptr<CPipeInterrupt>& interrupt);
  explicit CPipe(const boost::shared_ptr<CPipeInterrupt>& interrupt);
  CPipe(int readFd, int writeFd, const boost::shared_ptr<CPipeInterrupt>& interrupt);

  bool m_closed;
  int m_readFd;
  int m_writeFd;
  boost::shared_ptr<CPipeInterrupt> m_interrupt;
};

// A new pipe from pipe(); the interrupt may be empty.
boost::shared_ptr<CPipe> CreatePipe(const boost::shared_ptr<CPipeInterrupt>& interrupt);
// Adopts descriptors that are already open, without calling pipe().
boost::shared_ptr<CPipe> CreatePipe(int readFd, int writeFd,
                                    const boost::shared_ptr<CPipeInterrupt>& interrupt);

}  // namespace posix
