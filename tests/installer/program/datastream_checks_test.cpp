// A datastream file may hold several packages, and pkgadd installs every one of them: each goes
// through the checks before the first package of the command is added.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/package_test_base.h"

namespace {

using installer_test::SProcessResult;

class DatastreamChecks : public installer_test::package_test_base_t {
 protected:
  DatastreamChecks() : package_test_base_t({"probea", "probec"}) {}
};

TEST_F(DatastreamChecks, ADowngradeInALaterPackageRefusesTheWholeCommand) {
  ASSERT_EQ(Run({"install-packages", "--packages", Datastream({Package("probea", "2.0")})}).status, 0);
  const std::string stream = Datastream({Package("probec", "1.0"), Package("probea", "1.0")});

  for (const char* command : {"update-packages", "install-packages"}) {
    const SProcessResult result = Run({command, "--packages", stream});
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_NE(
        result.out.find("The installed package [probea] version [2.0] release [] is greater than the new "
                        "package version [1.0] release []. Downgrade is not possible."),
        std::string::npos)
        << command << ": " << result.out;
    EXPECT_EQ(LastLog().find("/usr/sbin/pkgadd,"), std::string::npos) << command;
    EXPECT_EQ(InstalledVersion("probea"), "2.0") << command;
    EXPECT_EQ(InstalledVersion("probec"), "") << command;
  }
}

TEST_F(DatastreamChecks, ADatastreamOfNewerPackagesInstallsThemAll) {
  ASSERT_EQ(Run({"install-packages", "--packages", Datastream({Package("probea", "2.0")})}).status, 0);
  const SProcessResult result = Run(
      {"update-packages", "--packages", Datastream({Package("probec", "1.0"), Package("probea", "2.1")})});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(InstalledVersion("probea"), "2.1");
  EXPECT_EQ(InstalledVersion("probec"), "1.0");
  // Both packages were examined before the one pkgadd of the file.
  EXPECT_NE(LastLog().find("Requesting details of the instances of package [probec]."), std::string::npos);
  EXPECT_NE(LastLog().find("Requesting details of the instances of package [probea]."), std::string::npos);
}

}  // namespace
