#pragma once

#include <string>

namespace posix {

// The only owner of one open descriptor, closed when the holder goes. Path, flags and mode are kept
// for the messages, which name all four.
class CPosixFileDescriptorHolder {
 public:
  CPosixFileDescriptorHolder(const std::string& path, int flags, unsigned mode);
  CPosixFileDescriptorHolder(int parentFd, const std::string& path, int flags, unsigned mode);
  // Closes the descriptor; a failure is logged as an error, never thrown.
  ~CPosixFileDescriptorHolder();
  CPosixFileDescriptorHolder(const CPosixFileDescriptorHolder&) = delete;
  CPosixFileDescriptorHolder& operator=(const CPosixFileDescriptorHolder&) = delete;

  // -1 once closed.
  int GetFd() const;
  // The descriptor is marked closed before close(2) runs, so a second call does nothing even after a
  // failure. EINTR is not retried: Linux releases the descriptor regardless.
  void Close();

  // The caller owns the returned descriptor.
  static int Open(const std::string& path, int flags, unsigned mode);
  static int OpenAt(int parentFd, const std::string& path, int flags, unsigned mode);

 private:
  std::string m_path;
  int m_flags;
  unsigned m_mode;
  int m_fd;
};

}  // namespace posix
