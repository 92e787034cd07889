// Each test runs in a process of its own, and the distribution detection is cached for the process:
// a test that needs two host facts asks in forked children.
#include "installer/oskel_product.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "exc/not_impl_exc.h"
#include "installer_test_support.h"
#include "posixsysteminfolib/host_conf_guard.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::CreateOskelProduct;

TEST(OskelProduct, NameAndPackagesAreFixed) {
  const auto product = CreateOskelProduct();
  EXPECT_EQ("Oskel Agent for Oracle Solaris", product->GetProductName());
  EXPECT_EQ(SLinuxQdPackageDeployingInfo(), product->GetPackagesForInstall());
  // Both products are alive at once here, and their addresses differ, so each call builds a new
  // object.
  EXPECT_NE(product.get(), CreateOskelProduct().get());
}

TEST(OskelProduct, SupportFollowsTheDetectedSolarisRelease) {
  posixsysteminfolib_test::host_conf_guard_t hostConf;
  struct Case {
    std::string hostConf;
    bool installSupported;
  };
  const Case cases[] = {
      {"release=5.10\n", true},
      {"version=9.9.9.9\n", false},
      {"version=10.0\n", true},
      {"", true},
  };
  for (const Case& c : cases) {
    hostConf.Write(c.hostConf);
    // Detection is cached for the process, so each host conf is judged in a fresh forked child.
    // The child returns an empty string when all checks pass and a short reason otherwise.
    EXPECT_EQ("", test_child::run_in_child([&]() -> std::string {
                const auto product = CreateOskelProduct();
                if (!product->IsSystemSupported()) return "not supported";
                if (product->IsInstallSupported() != c.installSupported) return "install support differs";
                oskelinstaller::EnsureSystemSupported(*product);
                return "";
              }))
        << c.hostConf;
  }
}

TEST(OskelProduct, AFailedDetectionCarriesTheProductsStep) {
  posixsysteminfolib_test::host_conf_guard_t hostConf;
  // A host conf of version=11 makes detection throw. The message starts with the operating system
  // version failure and ends with the product's own trace line.
  hostConf.Write("version=11\n");
  const auto product = CreateOskelProduct();
  const std::string supported = what_of([&] { product->IsSystemSupported(); });
  EXPECT_EQ(0u, supported.find("Failed to get Operating System version.")) << supported;
  const std::string tail = "\n--tr:CTRXProduct: Failed to check if current system is supported.";
  ASSERT_GE(supported.size(), tail.size());
  EXPECT_EQ(tail, supported.substr(supported.size() - tail.size()));

  // On the same product, after the failed call above, install support fails too and carries its
  // own trace line.
  const std::string install = what_of([&] { product->IsInstallSupported(); });
  const std::string installTail = "\n--tr:CTRXProduct: Failed to check if install is suported.";
  ASSERT_GE(install.size(), installTail.size());
  EXPECT_EQ(installTail, install.substr(install.size() - installTail.size()));
}

TEST(OskelProduct, UninstallIsNotImplementedEitherWay) {
  const auto product = CreateOskelProduct();
  for (const bool flag : {true, false}) {
    // The message names the full virtual method signature and then the product's trace line, and
    // the flag changes nothing.
    EXPECT_EQ(
        "Method virtual void oskelinstaller::CTRXProduct::Uninstall(bool) is not implemented.\n"
        "--tr:CTRXProduct: Failed to uninstall.",
        what_of<exc::CNotImplExc>([&] { product->Uninstall(flag); }));
  }
}

TEST(IsUtilityAvailable, AnswersFromWhichAndLogsOnlyAFailedLookup) {
  scoped_temp_dir_t dir;
  // The lookup of `which` itself goes through PATH.
  installer_test::write_script(dir.file("which"),
                               "case \"$1\" in\n"
                               "  silent) exit 0 ;;\n"
                               "  found) echo /opt/found; exit 0 ;;\n"
                               "  *) exit 1 ;;\n"
                               "esac\n");
  // The fake which comes first on PATH. With silent it exits 0 and prints nothing, with found it
  // prints a path, and with anything else it exits 1.
  installer_test::path_prefix_t path(dir.path());
  log_lines_t log;
  EXPECT_TRUE(oskelinstaller::IsUtilityAvailable("found"));
  // A successful lookup that prints nothing still counts as unavailable, and it logs nothing.
  EXPECT_FALSE(oskelinstaller::IsUtilityAvailable("silent"));
  EXPECT_TRUE(log.With("Utility [").empty());
  EXPECT_FALSE(oskelinstaller::IsUtilityAvailable("missing"));
  // Only the lookup that exits nonzero writes the not-found line.
  EXPECT_EQ(1u, log.With("Utility [missing] is not found.").size());
}

TEST(FindProcessesByName, FindsAProcessByAWordOfItsCommandLine) {
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // An unusual argument makes the child's command line easy to recognize among the host's
    // processes.
    execlp("sleep", "sleep", "300.424242", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The child shows its new command line once exec has run.
  std::vector<posix::proc::process_info_ptr_t> found;
  // Polls up to 200 times, 10 ms apart (about two seconds), until exec has replaced the forked
  // copy of the test.
  for (int attempt = 0; attempt < 200 && found.empty(); ++attempt) {
    // The names are alternatives: the first matches nothing and the second matches the child.
    found = oskelinstaller::FindProcessesByName({"no-such-word-4711", "300.424242"});
    if (found.empty()) usleep(10000);
  }
  // The child is killed and reaped before any assertion, so a failing ASSERT returns without
  // leaving a stray sleep behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(child, found[0]->pid);
  EXPECT_EQ((std::vector<std::string>{"sleep", "300.424242"}), found[0]->commandLine);

  // Only whole words count, and no name finds nothing.
  EXPECT_TRUE(oskelinstaller::FindProcessesByName({"300.42424"}).empty());
  EXPECT_TRUE(oskelinstaller::FindProcessesByName({}).empty());
}

}  // namespace
