#include "text/filetime.h"

#include <gtest/gtest.h>

namespace {

TEST(Filetime, UnixEpochIsItsTickOffset) {
  const util::filetime_t epoch = util::detail::filetime_from_timeval(timeval{0, 0});
  EXPECT_EQ(116444736000000000ULL, epoch.ticks());
  EXPECT_EQ(116444736000000000ULL + 10000000ULL + 10ULL,
            util::detail::filetime_from_timeval(timeval{1, 1}).ticks());
}

TEST(Filetime, NowFollowsTheWallClock) {
  timeval before{};
  ::gettimeofday(&before, nullptr);
  const util::filetime_t now = util::filetime_t::now();
  EXPECT_FALSE(now < util::detail::filetime_from_timeval(before));
}

TEST(Filetime, AddMillisecondsCarriesIntoTheHighHalf) {
  util::filetime_t value;
  EXPECT_EQ(0u, value.ticks());
  value.dwLowDateTime = 0xFFFFFFFF - 9999;
  value.add_milliseconds(1);
  EXPECT_EQ(1u, value.dwHighDateTime);
  EXPECT_EQ(0u, value.dwLowDateTime);
}

TEST(Filetime, LessThanComparesHighHalvesFirst) {
  struct Case {
    FILETIME left;
    FILETIME right;
    bool less;
  };
  const Case cases[] = {
      {{0xFFFFFFFF, 0}, {0, 1}, true}, {{0, 1}, {0xFFFFFFFF, 0}, false},          {{1, 7}, {2, 7}, true},
      {{2, 7}, {2, 7}, false},         {{0, 0x80000000}, {0, 0x7FFFFFFF}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.less, c.left < c.right) << c.left.dwHighDateTime << ":" << c.left.dwLowDateTime;
  }
}

}  // namespace
