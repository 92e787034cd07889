// The kernel-module package rules of the deployment utilities, with an in-memory deployer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/deployment_utils.h"
#include "installer/fake_package_deployer.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::CDeploymentUtils;

// Eleven module package names are expected, with kerncap first and dodezorod-kmp-pae last.
TEST(KernelModulePackageRules, ModuleNamesListKerncapFirst) {
  const std::vector<std::string> names = CDeploymentUtils::GetModulePackageNames();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "kerncap");
  EXPECT_EQ(names.back(), "dodezorod-kmp-pae");

  // With both families installed, the kerncap one is reported.
  CFakePackageDeployer deployer;
  // dodezorod is added before kmod-kerncap, yet kmod-kerncap is reported, so the answer does not
  // follow insertion order. With nothing installed the Name is empty rather than a failure.
  deployer.AddInstalled("dodezorod", "1.0");
  deployer.AddInstalled("kmod-kerncap", "1.0");
  EXPECT_EQ(CDeploymentUtils::GetInstalledModulePackageName(deployer).Name, "kmod-kerncap");
  CFakePackageDeployer none;
  EXPECT_EQ(CDeploymentUtils::GetInstalledModulePackageName(none).Name, "");
}

TEST(KernelModulePackageRules, OnlyOneKmodPatchMayBeInstalled) {
  CFakePackageDeployer deployer;
  deployer.AddInstalled("kmod-kerncap-patch", "1.0", "2");
  EXPECT_EQ(CDeploymentUtils::GetInstalledOskelKmodPatch(deployer)->Release, "2");

  // A second patch package makes the lookup fail. It logs the count, then one line per package,
  // the later-added one first. With no patch at all, an empty optional is returned.
  deployer.AddInstalled("kmod-oskelsnap-patch", "1.0", "1");
  log_lines_t log;
  EXPECT_EQ(
      what_of([&] { CDeploymentUtils::GetInstalledOskelKmodPatch(deployer); }),
      "More than one oskel kmod patch installed.\n--tr:CDeploymentUtils: Failed to get installed oskel kmod "
      "patch");
  EXPECT_EQ(log.With("ERR"),
            (std::vector<std::string>{"installer| ERR |Found [2] installed oskel kmod patches",
                                      "installer| ERR |Name 'kmod-oskelsnap-patch', Description '', Version "
                                      "'1.0', Release '1', Conflicts ''",
                                      "installer| ERR |Name 'kmod-kerncap-patch', Description '', Version "
                                      "'1.0', Release '2', Conflicts ''"}));

  CFakePackageDeployer none;
  EXPECT_FALSE(CDeploymentUtils::GetInstalledOskelKmodPatch(none).has_value());
}

TEST(KernelModulePackageRules, ReleaseNumberIsThePartBeforeTheFirstDot) {
  // Only the part before the first dot is converted, and a release without a dot is converted
  // whole. Empty input fails the format check, while non-digits fail the conversion, each wrapped
  // with the parse step's message.
  EXPECT_EQ(CDeploymentUtils::ParseReleaseVersion("12.abc"), 12u);
  EXPECT_EQ(CDeploymentUtils::ParseReleaseVersion("7"), 7u);
  EXPECT_EQ(what_of([] { CDeploymentUtils::ParseReleaseVersion(""); }),
            "Invalid release version format: []\n--tr:CDeploymentUtils: Failed to parse release version: []");
  EXPECT_EQ(what_of([] { CDeploymentUtils::ParseReleaseVersion("abc"); }),
            "Cannot convert string value to unsigned integer. Given string: [abc].\n"
            "--tr:CDeploymentUtils: Failed to parse release version: [abc]");
}

TEST(KernelModulePackageRules, PatchesAlreadyInstalledAsNewAreSkipped) {
  struct SCase {
    std::string installedVersion;
    std::string installedRelease;
    std::vector<std::string> expected;
  } cases[] = {
      {"1.0.0.0", "3", {"/p/patch-r4.pkg"}},
      {"1.0.0.1", "1", {}},
      {"", "", {"/p/patch-r3.pkg", "/p/patch-r4.pkg"}},
  };
  for (const SCase& c : cases) {
    CFakePackageDeployer deployer;
    deployer.AddFile("/p/oskel.pkg", "oskel", "1.0.0.0", "3");
    deployer.AddFile("/p/patch-r3.pkg", "kmod-kerncap-patch", "1.0.0.0", "3");
    deployer.AddFile("/p/patch-r4.pkg", "kmod-kerncap-patch", "1.0.0.0", "4.el7");
    if (!c.installedVersion.empty())
      deployer.AddInstalled("kmod-kerncap-patch", c.installedVersion, c.installedRelease);
    log_lines_t log;
    EXPECT_EQ(CDeploymentUtils::FilterKmodPatchesToInstall(
                  {"/p/oskel.pkg", "/p/patch-r3.pkg", "/p/patch-r4.pkg"}, deployer),
              c.expected)
        << c.installedVersion;
    EXPECT_EQ(
        log.With("Skip package"),
        std::vector<std::string>{"installer|   Skip package [/p/oskel.pkg], it is not kmod patch package"});
  }

  // An installed release without leading digits fails the whole call.
  CFakePackageDeployer deployer;
  deployer.AddFile("/p/patch.pkg", "kmod-kerncap-patch", "1.0", "1");
  // The installed release is parsed even though only one file is offered, so "x1" fails the whole
  // filter.
  deployer.AddInstalled("kmod-kerncap-patch", "1.0", "x1");
  EXPECT_EQ(what_of([&] { CDeploymentUtils::FilterKmodPatchesToInstall({"/p/patch.pkg"}, deployer); }),
            "Cannot convert string value to unsigned integer. Given string: [x1].\n"
            "--tr:CDeploymentUtils: Failed to parse release version: [x1]");
}

TEST(KernelModulePackageRules, AChangingModuleFamilyRemovesTheInstalledModuleAndPatch) {
  {
    CFakePackageDeployer deployer;
    deployer.AddInstalled("dodezorod", "2.0");
    deployer.AddInstalled("kmod-oskelsnap-patch", "2.0", "1");
    deployer.AddFile("/p/kerncap.pkg", "kerncap", "2.0");
    deployer.AddFile("/p/oskel.pkg", "oskel", "2.0");
    // Going from the installed dodezorod to a kerncap file removes the patch first, with flags
    // true, false, and then the module, with flags true, true.
    CDeploymentUtils::PrepareKernelModuleForUpdate({"/p/oskel.pkg", "/p/kerncap.pkg"}, deployer);
    EXPECT_EQ(deployer.CallsOf("Remove"),
              (std::vector<std::string>{"RemovePackages([kmod-oskelsnap-patch], true, false)",
                                        "RemovePackages([dodezorod], true, true)"}));
  }
  {
    CFakePackageDeployer deployer;
    deployer.AddInstalled("kerncap", "2.0");
    deployer.AddFile("/p/kerncap.pkg", "kerncap", "2.0");
    log_lines_t log;
    // The same family installed and offered means nothing is removed, and a single "not changing"
    // line is logged.
    CDeploymentUtils::PrepareKernelModuleForUpdate({"/p/kerncap.pkg"}, deployer);
    EXPECT_TRUE(deployer.CallsOf("Remove").empty());
    EXPECT_EQ(log.With("not changing").size(), 1u);
  }
  {
    CFakePackageDeployer deployer;
    deployer.AddFile("/p/a", "kerncap", "2.0");
    deployer.AddFile("/p/b", "dodezorod", "2.0");
    // Two module files fail before any removal, and the message lists both paths.
    EXPECT_EQ(what_of([&] {
                CDeploymentUtils::PrepareKernelModuleForUpdate({"/p/a", "/p/b"}, deployer);
              }),
              "More than one kernel module to install [/p/a, /p/b].\n"
              "--tr:CDeploymentUtils: Failed to prepare kernel module for update");
    EXPECT_TRUE(deployer.CallsOf("Remove").empty());
  }
}

TEST(KernelModulePackageRules, TheModuleMustNotGoBackNorDifferFromTheAgent) {
  struct SCase {
    std::string installedModule;
    std::string newAgent;        // empty: no agent file
    std::string installedAgent;  // empty: not installed
    std::string failure;
  } cases[] = {
      {"3.0", "", "",
       "The installed kernel module [dodezorod] version [3.0] release [] is greater than the new module "
       "[kerncap] "
       "version [2.0] release []. Downgrade is not possible."},
      {"1.0", "2.1", "2.0",
       "The new package [oskel] version [2.1] release [] is different from the new module [kerncap] version "
       "[2.0] "
       "release []."},
      {"1.0", "", "1.0",
       "The installed package [oskel] version [1.0] release [] is different from the new module [kerncap] "
       "version "
       "[2.0] release []."},
  };
  // Installed module 3.0 above the new 2.0 is a refused downgrade. A new agent 2.1 differing from
  // module 2.0 fails, and so does an installed agent 1.0 when no new agent file is given. Each
  // failure comes before any removal.
  for (const SCase& c : cases) {
    CFakePackageDeployer deployer;
    deployer.AddInstalled("dodezorod", c.installedModule);
    if (!c.installedAgent.empty()) deployer.AddInstalled("oskel", c.installedAgent);
    deployer.AddFile("/p/kerncap.pkg", "kerncap", "2.0");
    std::vector<std::string> paths = {"/p/kerncap.pkg"};
    if (!c.newAgent.empty()) {
      deployer.AddFile("/p/oskel.pkg", "oskel", c.newAgent);
      paths.push_back("/p/oskel.pkg");
    }
    EXPECT_EQ(what_of([&] { CDeploymentUtils::PrepareKernelModuleForUpdate(paths, deployer); }),
              c.failure + "\n--tr:CDeploymentUtils: Failed to prepare kernel module for update");
    EXPECT_TRUE(deployer.CallsOf("Remove").empty());
  }
}

TEST(KernelModulePackageRules, APackageMakesWayOnlyForANewerOne) {
  struct SCase {
    std::string installed;
    std::vector<std::string> removals;
    std::string line;
  } cases[] = {
      {"2.0", {}, "Do not remove package [kmod-kerncap-patch]"},
      {"1.0", {"RemovePackages([kmod-kerncap-patch], true, false)"}, "during update [/p/kerncap.pkg]. ok."},
  };
  // With installed kerncap 2.0 equal to the file's 2.0, the patch stays and "Do not remove" is
  // logged. With an older 1.0 installed, the patch is removed with flags true, false.
  for (const SCase& c : cases) {
    CFakePackageDeployer deployer;
    deployer.AddFile("/p/kerncap.pkg", "kerncap", "2.0");
    deployer.AddInstalled("kerncap", c.installed);
    deployer.AddInstalled("kmod-kerncap-patch", "1.0");
    log_lines_t log;
    CDeploymentUtils::RemovePackagesDuringUpdate("/p/kerncap.pkg", "kmod-kerncap-patch", deployer);
    EXPECT_EQ(deployer.CallsOf("Remove"), c.removals);
    EXPECT_EQ(log.With(c.line).size(), 1u) << c.installed;
  }
}

}  // namespace
