/*
 * Checks the banner WriteLogBanner writes: a rule of 84 equals signs under a blank prefix, then a
 * braced block with the name line, version and process id. An empty text still ends the name line
 * with a period.
 */
#include "conffile/log_banner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/log_lines.h"

namespace {

TEST(WriteLogBanner, WritesTheRuleAndTheBracedBlock) {
  const struct {
    std::string text;
    std::string nameLine;
  } cases[] = {
      {"", "Oskel Agent for Linux: ."},
      {"Starting installer", "Oskel Agent for Linux: Starting installer."},
  };
  for (const auto& c : cases) {
    log_lines_t log;
    wdrcommonlib::WriteLogBanner(c.text);
    EXPECT_EQ((std::vector<std::string>{
                  "         | " + std::string(84, '='),
                  "wdrcommon| {",
                  "wdrcommon|   " + c.nameLine,
                  "wdrcommon|   Version: 13.0.2.29",
                  "wdrcommon|   PID: " + std::to_string(::getpid()),
                  "wdrcommon| }",
              }),
              log.With(""));
  }
}

}  // namespace
