#pragma once

// A file descriptor that closes itself, and the whole reads and writes the stand-ins make through one.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace standin {

// A file descriptor, closed when the object goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes it now: 0, or -1 with errno set, which a write that only shows its failure at the close
  // (a full disk over NFS) needs.
  int Close();

 private:
  int fd_ = -1;
};

// Reads what is left of `fd` into `content`, resuming after EINTR: 0, or the errno of the read that
// failed, or EFBIG once more than `most` bytes have come (a file that grew past what was checked).
int ReadWhole(int fd, std::string& content, size_t most = static_cast<size_t>(-1));
// Writes all of `content` to `fd`, resuming after short writes and EINTR; false with errno set.
bool WriteAll(int fd, const std::string& content);

}  // namespace standin
