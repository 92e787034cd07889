#include "posix/posix_waitable_manual_event.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/run_in_child.h"

namespace posix {

struct waitable_event_test_peer_t {
  static void CloseWriteEnd(CPosixWaitableManualEvent& event) {
    ::close(event.m_write_fd);
    event.m_write_fd = -1;
  }
};

}  // namespace posix

namespace {

using posix::CPosixWaitableManualEvent;

int descriptor_of(CPosixWaitableManualEvent& event) {
  std::vector<int> descriptors;
  event.AppendPollDescriptors(descriptors);
  EXPECT_EQ(1u, descriptors.size());
  return descriptors.at(0);
}

bool readable(CPosixWaitableManualEvent& event) {
  pollfd entry{descriptor_of(event), POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

int bytes_in_pipe(CPosixWaitableManualEvent& event) {
  int count = -1;
  EXPECT_EQ(0, ioctl(descriptor_of(event), FIONREAD, &count));
  return count;
}

TEST(PosixWaitableManualEvent, ThePipeIsReadableExactlyWhileTheEventIsSet) {
  CPosixWaitableManualEvent event(false);
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_FALSE(readable(event));

  event.SetState(true);
  event.SetState(true);
  EXPECT_TRUE(event.IsSignalled());
  EXPECT_TRUE(readable(event));
  EXPECT_EQ(1, bytes_in_pipe(event));

  event.SetState(false);
  event.SetState(false);  // clearing a clear event must not block on the empty pipe
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_FALSE(readable(event));
}

TEST(PosixWaitableManualEvent, AnEventBuiltSetIsReadableAtOnceAndClears) {
  CPosixWaitableManualEvent event(true);
  EXPECT_TRUE(event.IsSignalled());
  EXPECT_EQ(1, bytes_in_pipe(event));
  event.SetState(false);
  EXPECT_EQ(0, bytes_in_pipe(event));
}

// A set that could not write its byte still counts as set, and the clear that follows must not wait
// for a byte that never came. Run in a child that an alarm ends if the clear hangs.
TEST(PosixWaitableManualEvent, AFailedWriteIsLoggedAndTheClearDoesNotBlock) {
  const std::string result = test_child::run_in_child([] {
    alarm(10);
    CPosixWaitableManualEvent event(false);
    posix::waitable_event_test_peer_t::CloseWriteEnd(event);
    log_lines_t log;
    event.SetState(true);
    if (!event.IsSignalled()) return std::string("not set");
    const auto lines = log.With("event pipe");
    if (lines != std::vector<std::string>{"         | ERR |Failed to write to the event pipe"}) {
      return "log: " + (lines.empty() ? std::string("nothing") : lines[0]);
    }
    event.SetState(false);
    return event.IsSignalled() ? std::string("still set") : std::string();
  });
  EXPECT_EQ("", result);
}

}  // namespace
