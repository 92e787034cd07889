#include "perf/perf_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "perf/file_io_perf_flags.h"

namespace {

TEST(PerfEvents, NothingIsEnabledWithoutAWriter) {
  for (int id : {0, 257, 261, 513, 0x2087, -1}) EXPECT_FALSE(perf::IsEventEnabled(id)) << id;
  perf::WriteEvent(261, 3, 4);
  perf::Flush();
}

TEST(PerfEvents, FileIoFlagsStayOffAndTheFlushIntervalZero) {
  CFileIoPerfFlags flags;
  flags.Load();
  EXPECT_FALSE(flags.write || flags.seek || flags.read || flags.set_size || flags.flush || flags.close ||
               flags.range);
  EXPECT_EQ(0, flags.MaxRwFlushCntr);
}

TEST(PerfEventArg, PayloadPointsAtTheOwnedValue) {
  const perf::CPerfEventArg empty_text{std::string()};
  EXPECT_EQ(perf::EPerfArgText, empty_text.GetType());
  ASSERT_EQ(1u, empty_text.GetSize());
  EXPECT_EQ('\0', *static_cast<const char*>(empty_text.GetData()));

  const perf::CPerfEventArg number(7);
  EXPECT_EQ(perf::EPerfArgInt32, number.GetType());
  ASSERT_EQ(4u, number.GetSize());
  int32_t value = 0;
  std::memcpy(&value, number.GetData(), sizeof(value));
  EXPECT_EQ(7, value);

  const perf::CPerfEventArg offset(static_cast<unsigned long>(1) << 40);
  EXPECT_EQ(perf::EPerfArgUInt64, offset.GetType());
  EXPECT_EQ(8u, offset.GetSize());
}

}  // namespace
