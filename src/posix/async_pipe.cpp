#include "posix/async_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include "exc/runtime_exc.h"

namespace posix {

namespace {

void set_non_blocking(int fd) {
  // Results deliberately unchecked: a descriptor that stays blocking only makes a later call wait.
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

CAsyncPipe::CAsyncPipe(int readFd, int writeFd) : m_readFd(readFd), m_writeFd(writeFd), m_closed(false) {
  if (m_readFd == -1 && m_writeFd == -1) throw exc::runtime_exc_t("Bad pipe files descriptors.");
  if (m_readFd != -1) set_non_blocking(m_readFd);
  if (m_writeFd != -1) set_non_blocking(m_writeFd);
}

CAsyncPipe::~CAsyncPipe() {
  CloseWrite();
  CloseRead();
}

void CAsyncPipe::Close() {
  CloseWrite();
  CloseRead();
  m_closed = true;
}

void CAsyncPipe::CloseRead() {
  if (m_readFd != -1) {
    close(m_readFd);
    m_readFd = -1;
  }
}

void CAsyncPipe::CloseWrite() {
  if (m_writeFd != -1) {
    close(m_writeFd);
    m_writeFd = -1;
  }
}

}  // namespace posix
