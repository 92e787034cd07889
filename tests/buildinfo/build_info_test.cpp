#include "buildinfo/build_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace {

TEST(BuildInfo, FixedTexts) {
  EXPECT_EQ("Oskel Agent for Linux", GetBuildProductName());
  EXPECT_EQ("13.0.2.29", GetBuildVersion());
  EXPECT_EQ("standard", GetBuildEdition());
}

TEST(BuildInfo, CompilerDateTextsPrintAsDayMonthYear) {
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  struct Case {
    std::string compilerDate;
    std::string printed;
  };
  const Case cases[] = {
      {"May 22 2026", "22/05/2026"},
      {"May  2 2026", "02/05/2026"},
      {"Dec 31 1999", "31/12/1999"},
  };
  for (const Case& c : cases) {
    const CDateTime date = ParseBuildDate(c.compilerDate);
    EXPECT_EQ(c.printed, date.ToString("%d/%m/%Y")) << c.compilerDate;
    EXPECT_TRUE(date.IsLocal());
  }
}

// The library holds the day build_info.cpp was compiled on, which need not be the day this file was:
// a build may cross midnight, an incremental one may leave the library from an earlier day, and a
// reproducible build dates it by SOURCE_DATE_EPOCH. So the day is held only to what any build gives.
TEST(BuildInfo, BuildDateIsTheStartOfADayFromTheFirstBuildsToToday) {
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  const CDateTime date = GetBuildDate();
  ASSERT_TRUE(date.IsValid());
  EXPECT_TRUE(date.IsLocal());
  EXPECT_EQ("00:00:00", date.ToString("%H:%M:%S"));
  EXPECT_EQ(0u, date.GetNanoseconds());
  // Read back from the compiler's form of its own day: a day the compiler could have written.
  EXPECT_EQ(date, ParseBuildDate(date.ToString("%b %e %Y"))) << date.ToString("%b %e %Y");
  // No build of this code predates 2026.
  EXPECT_GE(date.GetYear(), 2026) << date.ToString("%d/%m/%Y");
  // The compiler's day is that of its own zone (of UTC under SOURCE_DATE_EPOCH), and no zone is a
  // day ahead of UTC.
  EXPECT_LE(date.GetUnixTime(), CDateTime::GetCurrentUtcTime().GetUnixTime() + 24 * 60 * 60)
      << date.ToString("%d/%m/%Y");
}

TEST(BuildInfo, UnreadableDateTextIsRefused) {
  EXPECT_EQ(
      "Failed to convert string [Mai 22 2026] with date format [%b %d %Y] to CDateTime.\n"
      "--tr:CDateTime: Failed to convert from string [Mai 22 2026].",
      [] {
        try {
          ParseBuildDate("Mai 22 2026");
        } catch (const std::exception& e) {
          return std::string(e.what());
        }
        return std::string("no exception");
      }());
}

}  // namespace
