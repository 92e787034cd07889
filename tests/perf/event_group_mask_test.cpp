/*
 * Checks the event group mask and GetProcessorItemEvent. Only the low byte of an id picks one of
 * 256 bits, and each bit stays apart from the others.
 */
#include "perf/event_group_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(EventGroupMask, OnlyTheLowEightBitsOfAnIdChooseTheBit) {
  perf::CEventGroupMask mask;
  EXPECT_FALSE(mask.Any());
  // 0x12FF and 0x1FF share the low byte 0xFF, so Reset clears the bit that Set set.
  mask.Set(0x12FF);
  EXPECT_TRUE(mask.Any());
  EXPECT_TRUE(mask.Test(0x12FF));
  EXPECT_TRUE(mask.Test(0xFF));
  EXPECT_FALSE(mask.Test(0xFE));
  mask.Reset(0x1FF);
  EXPECT_FALSE(mask.Any());
}

TEST(EventGroupMask, EachOfTheFourWordsHoldsItsOwnEvents) {
  // These are the ids at both ends of each block of 64, where a neighbour's bit is most likely to
  // leak.
  for (int id : {0, 63, 64, 127, 128, 191, 192, 255}) {
    perf::CEventGroupMask mask;
    mask.Set(id);
    for (int other = 0; other < 256; ++other) EXPECT_EQ(other == id, mask.Test(other)) << id << " " << other;
  }
  perf::CEventGroupMask all;
  all.SetAll();
  for (int id = 0; id < 256; ++id) EXPECT_TRUE(all.Test(id)) << id;
  all.ResetAll();
  EXPECT_FALSE(all.Any());
}

TEST(EventGroupMask, ProcessorItemEventsStepByTwo) {
  // Item 11 steps 22 from the base: 0x2087 + 22 = 0x209D and 0x2086 + 22 = 0x209C; item 0 returns
  // the base.
  EXPECT_EQ(0x209D, perf::GetProcessorItemEvent(0x2087, 11));
  EXPECT_EQ(0x2086, perf::GetProcessorItemEvent(0x2086, 0));
  EXPECT_EQ(0x209C, perf::GetProcessorItemEvent(0x2086, 11));
}

}  // namespace
