#pragma once

#include <boost/thread/mutex.hpp>

#include <vector>

namespace posix {

struct waitable_event_test_peer_t;

// Something a thread can wait for inside one poll together with other descriptors.
class IPosixWaitableObject {
 public:
  virtual ~IPosixWaitableObject() = default;
  // Appends the descriptors to poll for readability.
  virtual void AppendPollDescriptors(std::vector<int>& descriptors) = 0;
  virtual bool IsSignalled() = 0;
};

// A manual-reset event backed by a pipe: while it is set the pipe holds one byte, so its read end
// polls readable. A poller that wakes must ask IsSignalled (or its other descriptors) why.
class CPosixWaitableManualEvent : public IPosixWaitableObject {
 public:
  // Throws posix::errno_exc_t "Failed to create pipe instance." when the pipe cannot be made.
  explicit CPosixWaitableManualEvent(bool initiallySet);
  ~CPosixWaitableManualEvent() override;
  CPosixWaitableManualEvent(const CPosixWaitableManualEvent&) = delete;
  CPosixWaitableManualEvent& operator=(const CPosixWaitableManualEvent&) = delete;

  // Setting a set event or clearing a clear one leaves the pipe alone. A failed write is logged as
  // "Failed to write to the event pipe" and the event still counts as set.
  void SetState(bool signalled);
  void AppendPollDescriptors(std::vector<int>& descriptors) override;
  bool IsSignalled() override;

 private:
  // Tests reach the pipe's ends through it to make the write fail.
  friend struct waitable_event_test_peer_t;

  void WriteByte();

  boost::mutex m_mutex;
  bool m_state;
  int m_read_fd;
  int m_write_fd;
  // Whether the pipe really holds the byte: after a failed write it does not, and clearing must not
  // read from the empty blocking pipe.
  bool m_byte_in_pipe;
};

}  // namespace posix
