/*
 * Checks that the installer version carries major 13, minor 0, revision 2 and build 29, and that
 * ToString prints those fields in that order.
 */
#include "installer/installer_version.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallerVersion, IsTheBuildVersionInTextOrder) {
  const SVersion version = oskelinstaller::GetInstallerVersion();
  EXPECT_EQ(13, version.Major);
  EXPECT_EQ(0, version.Minor);
  EXPECT_EQ(2, version.Revision);
  EXPECT_EQ(29, version.Build);
  EXPECT_EQ("13.0.2.29", version.ToString());
}

}  // namespace
