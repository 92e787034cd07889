/*
 * Owns a file descriptor so that it is closed once, when its owner goes or when Close is called.
 * It also reads or writes a whole stream through a descriptor, retrying each call that a signal
 * interrupted.
 */
#include "descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace standin {

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

int Descriptor::Close() {
  const int fd = fd_;
  // The number is cleared before the close, so a failed close never leads the destructor to close
  // the same number again.
  fd_ = -1;
  return fd < 0 ? 0 : close(fd);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int ReadWhole(int fd, std::string& content, size_t most) {
  content.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    // Compares against `most` minus what is held, which cannot wrap below zero because content
    // never grows past `most`; the default of the largest size_t never trips this check.
    if (static_cast<size_t>(got) > most - content.size()) return EFBIG;
    content.append(buffer, static_cast<size_t>(got));
  }
}

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace standin
