/*
 * Checks that logging::log_exception writes a multi-line exception message as one ERR record whose
 * later lines carry a continuation marker.
 */
#include "logging/report_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/log_lines.h"

namespace {

using lines_t = std::vector<std::string>;

TEST(ReportHelpersLog, MultiLineExceptionIsOneRecordWithContinuationLines) {
  log_lines_t log;
  logging::log_exception(std::runtime_error("first\nsecond"));
  EXPECT_EQ((lines_t{"         | ERR |first", "         | >>  |second"}), log.With(""));
}

}  // namespace
