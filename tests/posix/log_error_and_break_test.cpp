/*
 * Checks that log_error_and_break writes its text as exactly one error-level log line with the
 * padded prefix, then returns.
 */
#include "posix/log_error_and_break.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_lines.h"

namespace {

TEST(LogErrorAndBreak, WritesOneErrorLineAndReturns) {
  log_lines_t log;
  posix::log_error_and_break("write returned 0 bytes");
  EXPECT_EQ(std::vector<std::string>{"         | ERR |write returned 0 bytes"}, log.With("write returned"));
}

}  // namespace
