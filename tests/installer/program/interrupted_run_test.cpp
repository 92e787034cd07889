// A run ended by SIGINT, SIGTERM or SIGHUP while a package is being added removes its own admin file
// (and no other) on the way out and still ends by that signal.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/background_installer.h"
#include "installer/program/package_test_base.h"
#include "support/read_file.h"
#include "support/svr4_package.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::background_installer_t;
using installer_test::SProcessResult;

bool WaitForFile(const std::string& path, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class InterruptedRun : public installer_test::package_test_base_t {
 protected:
  InterruptedRun() : package_test_base_t({"PRBslow"}) {}
};

TEST_F(InterruptedRun, TheAdminFileGoesWithTheProgramAndTheSignalStays) {
  const std::string started = m_dir.file("started");
  // Another program's admin file, which must stay.
  const std::string other = util::system_path("/tmp/.oskel-installation-settings-0ther0.cfg");
  svr4_package::WriteFile(other, "mail=\n");
  const std::string file =
      Datastream({Package("PRBslow", "1.0", "echo started > " + started + "\nsleep 2\nexit 0\n")});

  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    fs::remove(started);
    background_installer_t installer([&] {
      std::vector<std::string> args{"install-packages", "--packages", file};
      for (const std::string& word : NextLogArguments()) args.push_back(word);
      return args;
    }());
    ASSERT_TRUE(WaitForFile(started, 60)) << strsignal(signal);
    ASSERT_EQ(AdminFilesLeft().size(), 2u) << strsignal(signal);
    ASSERT_EQ(kill(installer.pid(), signal), 0);
    ASSERT_TRUE(installer.Wait(30)) << strsignal(signal);
    EXPECT_TRUE(WIFSIGNALED(installer.WaitStatus()) && WTERMSIG(installer.WaitStatus()) == signal)
        << strsignal(signal) << ": wait status " << installer.WaitStatus();
    EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{fs::path(other).filename().string()})
        << strsignal(signal);
    // pkgadd, no longer waited for, finishes its package on its own.
    EXPECT_TRUE(installer.WaitForGroup(60)) << strsignal(signal);
  }
  fs::remove(other);

  const SProcessResult again = Run({"install-packages", "--packages", file});
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(InstalledVersion("PRBslow"), "1.0");
  EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{});
}

}  // namespace
