/*
 * Tests SVersion parsing, printing, ordering and the non-throwing TryParse. Parse takes up to four
 * parts split by '.', ',' or ' ', reads each part as an unsigned number, narrows it to 16 bits,
 * and fills any missing parts with 0. On failure the inner step's message is kept and a trace line
 * naming the input is appended. TryParse turns a failure into false, leaves the target as it was,
 * and logs the error.
 */
#include "text/version.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/exc_base.h"
#include "logging/standard_sections.h"
#include "support/memory_receiver.h"

namespace {

// Returns what() or "no exception"; any other exception type escapes to the test.
std::string parse_failure(const std::string& text) {
  try {
    SVersion::Parse(text);
  } catch (const exc::exc_base_t& e) {
    return e.what();
  }
  return "no exception";
}

// The suffix Parse adds to whatever message the failing step produced.
std::string trace(const std::string& text) {
  return "\n--tr:SVersion: Failed to parse string [" + text + "].";
}

TEST(SVersion, ParsesAndPrints) {
  struct Case {
    std::string text;
    std::string printed;
  };
  // The three separators are interchangeable, and a part is read up to its first non-digit
  // ("12abc" gives 12). A leading '+' is accepted, and 65535 is the largest value a part takes.
  const Case cases[] = {
      {"1.2.3.4", "1.2.3.4"},
      {"1,2 3.4", "1.2.3.4"},
      {"1.2", "1.2.0.0"},
      {"5", "5.0.0.0"},
      {"12abc.3", "12.3.0.0"},
      {"+7.1", "7.1.0.0"},
      {"65535.0.0.1", "65535.0.0.1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.printed, SVersion::Parse(c.text).ToString()) << c.text;
  }
  const SVersion v = SVersion::Parse("1.2.3.4");
  EXPECT_EQ(1, v.Major);
  EXPECT_EQ(2, v.Minor);
  EXPECT_EQ(3, v.Revision);
  EXPECT_EQ(4, v.Build);
}

TEST(SVersion, RefusalsKeepTheFailedStepsMessageAndAddATrace) {
  const std::string cast_stack = "\n--tr:Stack:";
  struct Case {
    std::string text;
    std::string what;
  };
  // Doubled separators, a leading space, and ", " (two separators in a row) each produce an empty
  // part, which fails as an empty number. A fifth part or a trailing separator is a format error.
  // 65536 fails the narrowing from unsigned int to 16 bits, and that message also carries its
  // stack line.
  const Case cases[] = {
      {"", "String is empty." + trace("")},
      {"1.2.3.4.", "Invalid string [1.2.3.4.] format." + trace("1.2.3.4.")},
      {"1.2.3.4.5", "Invalid string [1.2.3.4.5] format." + trace("1.2.3.4.5")},
      {"1..2", "Cannot convert string value to unsigned integer. Given string: []." + trace("1..2")},
      {" 1.2", "Cannot convert string value to unsigned integer. Given string: []." + trace(" 1.2")},
      {"1, 2", "Cannot convert string value to unsigned integer. Given string: []." + trace("1, 2")},
      {"65536.0.0.0",
       "Unable to cast value from [j] to [t]. Value: [65536]" + cast_stack + trace("65536.0.0.0")},
      // Refused on the full reading, never taken as its low 32 bits (1.0.0.0).
      {"4294967297.0.0.0",
       "Unable to cast value from [m] to [j]. Value: [4294967297]" + cast_stack + trace("4294967297.0.0.0")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.what, parse_failure(c.text)) << c.text;
  }
}

TEST(SVersion, OrderIsPartByPart) {
  // Parts compare in the order major, minor, revision, build, so 9 < 10 in the minor part decides
  // the result regardless of later parts.
  EXPECT_LT(SVersion::Parse("1.9.9.9"), SVersion::Parse("1.10.0.0"));
  EXPECT_GT(SVersion::Parse("1.10.0.0"), SVersion::Parse("1.9.65535.65535"));
  EXPECT_GT(SVersion(2, 0, 0, 0), SVersion(1, 65535, 65535, 65535));
  // Compare returns exactly -1, 0 or 1.
  EXPECT_EQ(0, SVersion(1, 2, 3, 4).Compare(SVersion(1, 2, 3, 4)));
  EXPECT_EQ(-1, SVersion(1, 2, 3, 4).Compare(SVersion(1, 2, 3, 5)));
  EXPECT_EQ(1, SVersion(1, 2, 4, 0).Compare(SVersion(1, 2, 3, 9)));
  EXPECT_TRUE(SVersion(1, 2, 3, 4) == SVersion(1, 2, 3, 4));
  EXPECT_TRUE(SVersion(1, 2, 3, 4) <= SVersion(1, 2, 3, 4));
  EXPECT_TRUE(SVersion(1, 2, 3, 4) >= SVersion(1, 2, 3, 4));
  EXPECT_TRUE(SVersion(3, 1, 0, 5).IsSameMajorMinor(SVersion(3, 1, 7, 0)));
  EXPECT_FALSE(SVersion(3, 1, 0, 0).IsSameMajorMinor(SVersion(3, 2, 0, 0)));
  // A default version is null; a nonzero build alone is enough to make it non-null.
  EXPECT_TRUE(SVersion().IsNull());
  EXPECT_FALSE(SVersion(0, 0, 0, 1).IsNull());
}

TEST(SVersion, FromStringAndTryParseLeaveTheTargetOnFailure) {
  SVersion v(9, 9, 9, 9);
  // FromString refuses "x" and keeps the object's previous parts.
  EXPECT_THROW(v.FromString("x"), exc::exc_base_t);
  EXPECT_EQ(SVersion(9, 9, 9, 9), v);
  v.FromString("1.2");
  EXPECT_EQ(SVersion(1, 2, 0, 0), v);

  SVersion target(4, 3, 2, 1);
  EXPECT_FALSE(SVersion::TryParse("", target));
  EXPECT_EQ(SVersion(4, 3, 2, 1), target);
  EXPECT_FALSE(SVersion::TryParse("1.2.3.4.5", target));
  EXPECT_EQ(SVersion(4, 3, 2, 1), target);
  EXPECT_TRUE(SVersion::TryParse("7.0", target));
  EXPECT_EQ(SVersion(7, 0, 0, 0), target);
}

TEST(SVersion, TryParseLogsTheRefusalOnTheDefaultSection) {
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  // The start record flushes earlier output through the new receiver so that it can be discarded.
  logging::default_section().info("start");  // flushes what this process logged before
  // Cleared so that only the records from the TryParse calls below remain.
  receiver->records.clear();

  SVersion target;
  EXPECT_FALSE(SVersion::TryParse("", target));
  // The successful parse adds no records; the expected list holds only the refusal.
  EXPECT_TRUE(SVersion::TryParse("1.2", target));
  // The receiver is detached before comparing, so later logging does not reach it.
  log->set_receiver(logging::receiver_ptr_t());

  // The refusal is logged as one ERR line with the message, followed by continuation lines for the
  // trace and the throwing thread's id.
  EXPECT_EQ((std::vector<std::string>{"         | ERR |String is empty.",
                                      "         | >>  |--tr:SVersion: Failed to parse string [].",
                                      "         | >>  |An exception was thrown from thread [" +
                                          util::thread_id_to_string(util::get_current_thread_id()) + "]."}),
            logging_test::record_bodies(*receiver));
}

}  // namespace
