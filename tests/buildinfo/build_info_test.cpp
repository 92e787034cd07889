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
  EXPECT_EQ(GetBuildDate().ToString("%d/%m/%Y"), ParseBuildDate(__DATE__).ToString("%d/%m/%Y"));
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
