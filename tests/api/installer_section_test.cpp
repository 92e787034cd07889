/*
 * Checks that installer_section() writes lines under the "installer|" prefix and marks error lines
 * with "ERR |" after it. The two lines appear in the order they were logged.
 */
#include "api/installer_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_lines.h"

namespace {

TEST(InstallerSection, LinesCarryTheSectionName) {
  log_lines_t log;
  oskelinstaller::installer_section().info("installer section line");
  oskelinstaller::installer_section().error("installer section error");
  EXPECT_EQ(log.With("installer section"),
            (std::vector<std::string>{"installer| installer section line",
                                      "installer| ERR |installer section error"}));
}

}  // namespace
