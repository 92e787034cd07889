#include "posix/host_name.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(HostName, BothFormsGiveTheSystemsName) {
  char expected[256] = {};
  ASSERT_EQ(0, gethostname(expected, sizeof expected - 1));
  EXPECT_EQ(expected, posix::get_host_name());
  EXPECT_EQ(expected, posix::get_host_name_safe());
  EXPECT_FALSE(posix::get_host_name().empty());
}

}  // namespace
