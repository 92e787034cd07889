#include "text/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The table is built on the first checksum of the process, so this runs in a fresh process of its own
// (the "threadsafe" style re-executes the test binary for this one test) where two threads race to it.
TEST(Crc32DeathTest, TwoThreadsComputingTheFirstChecksumBothGetItRight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::uint64_t results[2] = {};
        std::thread first([&] { results[0] = util::crc32(std::string("123456789")); });
        std::thread second([&] { results[1] = util::crc32(std::string("123456789")); });
        first.join();
        second.join();
        std::exit(results[0] == 0xCBF43926U && results[1] == 0xCBF43926U ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(0xCBF43926U, util::crc32(std::string("123456789")));
  EXPECT_EQ(0xE8B7BE43U, util::crc32(std::string("a")));
  EXPECT_EQ(0U, util::crc32(std::string()));
  EXPECT_EQ(0U, util::crc32(nullptr, 5));
  EXPECT_EQ(0U, util::crc32("abc", 0));
}

TEST(Crc32, MatchesZlibOnRandomBuffers) {
  std::mt19937 random(12345);
  for (std::size_t size : {1U, 7U, 64U, 1000U, 65537U}) {
    std::vector<unsigned char> buffer(size);
    for (auto& b : buffer) b = static_cast<unsigned char>(random());
    const uLong expected = ::crc32(::crc32(0L, Z_NULL, 0), buffer.data(), static_cast<uInt>(buffer.size()));
    EXPECT_EQ(expected, util::crc32(buffer.data(), buffer.size())) << "size " << size;
  }
}

TEST(Crc32, HexHasNoPrefixAndNoLeadingZeros) {
  EXPECT_EQ("cbf43926", util::crc32_hex("123456789"));
  EXPECT_EQ("0", util::crc32_hex(""));
  // Find a text whose checksum is below 0x10000000 and check it prints with fewer than 8 digits.
  for (int i = 0;; ++i) {
    const std::string text = std::to_string(i);
    if (util::crc32(text) < 0x10000000U) {
      const std::string hex = util::crc32_hex(text);
      EXPECT_LT(hex.size(), 8U);
      EXPECT_EQ(util::crc32(text), std::stoull(hex, nullptr, 16));
      break;
    }
  }
}

TEST(FileNameChars, RemovedNotReplaced) {
  EXPECT_EQ("abctxt", util::remove_invalid_file_name_chars("a:b/c.txt"));
  EXPECT_EQ("xy", util::remove_invalid_file_name_chars("{x}|y"));
  EXPECT_EQ("plain_name-1", util::remove_invalid_file_name_chars("plain_name-1"));
  EXPECT_EQ("", util::remove_invalid_file_name_chars("~\"#%&*:<>?/\\{|}."));
  EXPECT_TRUE(util::has_invalid_file_name_chars("report.log"));
  EXPECT_FALSE(util::has_invalid_file_name_chars("report_log"));
  EXPECT_FALSE(util::has_invalid_file_name_chars(std::string("a\0b", 3)));
}

}  // namespace
