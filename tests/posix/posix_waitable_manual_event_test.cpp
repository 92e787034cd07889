#include "posix/posix_waitable_manual_event.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>

#include <vector>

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

}  // namespace
