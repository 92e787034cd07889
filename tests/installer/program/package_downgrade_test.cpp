// pkgadd installs a package under the PKG of its pkginfo file, whatever the datastream's header calls
// it, and with instance=overwrite updates whichever instance of it (PRBok, PRBok.2, ...) it finds;
// the packages of one command are added in their order. A downgrade is refused by that name, against
// every instance and every earlier package of the command, before anything is added.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/package_test_base.h"
#include "support/svr4_package.h"
#include "text/system_root.h"

namespace {

using installer_test::RunProgram;
using installer_test::SProcessResult;

class PackageDowngrade : public installer_test::package_test_base_t {
 protected:
  PackageDowngrade() : package_test_base_t({"PRBok", "PRBok.2", "PRBalias"}) {}

  static std::string Refusal(const std::string& installed, const std::string& installedVersion,
                             const std::string& newVersion) {
    return "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"The installed package [" +
           installed + "] version [" + installedVersion +
           "] release [] is greater than the new package version [" + newVersion +
           "] release []. Downgrade is not possible.\"/>\n\n";
  }

  // Runs the command; expects the refusal and no pkgadd.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& refusal) {
    const SProcessResult result = Run(args);
    EXPECT_EQ(result.out, refusal) << args.front();
    EXPECT_EQ(result.status, 1) << args.front();
    EXPECT_EQ(LastLog().find("/usr/sbin/pkgadd,"), std::string::npos) << args.front();
  }
};

TEST_F(PackageDowngrade, ADatastreamIsComparedByThePackageItInstallsAs) {
  ASSERT_EQ(Run({"install-packages", "--packages", Datastream({Package("PRBok", "1.0")})}).status, 0);
  svr4_package::PackageSpec alias = Package("PRBok", "0.9");
  alias.inst = "PRBalias";
  const std::string stream = Datastream({alias});

  for (const char* command : {"update-packages", "install-packages"}) {
    ExpectRefused({command, "--packages", stream}, Refusal("PRBok", "1.0", "0.9"));
    EXPECT_EQ(InstalledVersion("PRBok"), "1.0") << command;
    EXPECT_EQ(InstalledVersion("PRBalias"), "") << command;
  }
}

TEST_F(PackageDowngrade, EveryInstalledInstanceCounts) {
  // PRBok.2 alone: a second instance, then the first one removed.
  const std::string newer = Datastream({Package("PRBok", "2.0")});
  const std::string unique = m_dir.file("unique-admin");
  const std::string overwrite = m_dir.file("overwrite-admin");
  svr4_package::WriteFile(unique, "instance=unique\nconflict=nocheck\n");
  svr4_package::WriteFile(overwrite, "instance=overwrite\n");
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(
        RunProgram({util::system_path("/usr/sbin/pkgadd"), "-n", "-a", unique, "-d", newer, "all"}).status,
        0);
  }
  ASSERT_EQ(RunProgram({util::system_path("/usr/sbin/pkgrm"), "-n", "-a", overwrite, "PRBok"}).status, 0);
  ASSERT_EQ(InstalledVersion("PRBok.2"), "2.0");
  ASSERT_EQ(InstalledVersion("PRBok"), "");

  for (const char* command : {"update-packages", "install-packages"}) {
    ExpectRefused({command, "--packages", Datastream({Package("PRBok", "1.0")})},
                  Refusal("PRBok.2", "2.0", "1.0"));
    EXPECT_EQ(InstalledVersion("PRBok.2"), "2.0") << command;
    EXPECT_EQ(InstalledVersion("PRBok"), "") << command;
  }

  // A newer version updates that instance.
  const SProcessResult updated =
      Run({"update-packages", "--packages", Datastream({Package("PRBok", "2.1")})});
  EXPECT_EQ(updated.out, "");
  EXPECT_EQ(updated.status, 0);
  EXPECT_EQ(InstalledVersion("PRBok.2"), "2.1");
  EXPECT_EQ(InstalledVersion("PRBok"), "");
}

TEST_F(PackageDowngrade, AnEarlierPackageOfTheCommandCounts) {
  const std::string older = Datastream({Package("PRBok", "0.9")});
  const std::string newer = Datastream({Package("PRBok", "1.1")});

  for (const char* command : {"update-packages", "install-packages"}) {
    ExpectRefused({command, "--packages", newer + "," + older}, Refusal("PRBok", "1.1", "0.9"));
    EXPECT_EQ(InstalledVersion("PRBok"), "") << command;
  }
  // Both in one datastream, the second under a name of its own.
  svr4_package::PackageSpec olderAlias = Package("PRBok", "0.9");
  olderAlias.inst = "PRBalias";
  ExpectRefused({"install-packages", "--packages", Datastream({Package("PRBok", "1.1"), olderAlias})},
                Refusal("PRBok", "1.1", "0.9"));
  EXPECT_EQ(InstalledVersion("PRBok"), "");

  // In the other order each package updates the one before it.
  const SProcessResult result = Run({"install-packages", "--packages", older + "," + newer});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(InstalledVersion("PRBok"), "1.1");
}

}  // namespace
