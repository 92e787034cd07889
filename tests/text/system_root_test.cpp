/*
 * Tests that prefix_system_path puts a root in front of an absolute path, adding no double slash
 * when the root ends in '/'. It also tests that system_root and system_path follow the root
 * configured for the build.
 */
#include "text/system_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemRoot, EmptyRootLeavesTheSolarisPathsUnchanged) {
  EXPECT_EQ(util::prefix_system_path("", "/var/log/oskel"), "/var/log/oskel");
  EXPECT_EQ(util::prefix_system_path("", "/bin/pstack"), "/bin/pstack");
}

TEST(SystemRoot, RootIsPutInFrontOfEveryPath) {
  EXPECT_EQ(util::prefix_system_path("/w/build/sysroot", "/usr/sbin/svcadm"),
            "/w/build/sysroot/usr/sbin/svcadm");
  EXPECT_EQ(util::prefix_system_path("/w/build/sysroot/", "/etc/oskel"), "/w/build/sysroot/etc/oskel");
}

TEST(SystemRoot, BuildUsesTheConfiguredRoot) {
  // The expected root goes through the same function with an empty path, so it is shaped exactly
  // as system_root would shape it.
  const std::string root = util::prefix_system_path(OSKEL_EXPECTED_SYSTEM_ROOT, "");
  EXPECT_EQ(util::system_root(), root);
  EXPECT_EQ(util::system_path("/etc/oskel/oskel.ini"), root + "/etc/oskel/oskel.ini");
}

}  // namespace
