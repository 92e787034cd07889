// A run ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to the program alone, at each moment of a
// package tool's run: the signal is passed on to the tool, which undoes what it has begun, and the
// program ends by the signal once the tool has ended, having removed its own admin file (and no
// other). The package is then whole, in its old or its new version, or whole absent.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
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
using svr4_package::Item;
using svr4_package::PackageSpec;

const char kName[] = "PRBstop";
// Files of each class, on both sides of the pause in the middle class.
const int kFilesPerClass = 20;

bool WaitForFile(const std::string& path, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A moment of a tool's run: the tool (or its script) opens this FIFO for reading and waits there
// until the test releases it, reading end of file.
class moment_t {
 public:
  explicit moment_t(std::string path) : m_path(std::move(path)) {
    EXPECT_EQ(0, mkfifo(m_path.c_str(), 0600));
  }
  ~moment_t() {
    Release();
    unlink(m_path.c_str());
  }
  moment_t(const moment_t&) = delete;
  moment_t& operator=(const moment_t&) = delete;

  // Waits until a reader has opened the FIFO: a writer can open it without waiting only then.
  bool Reached(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((m_writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) == -1) {
      if (errno != ENXIO || std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void Release() {
    if (m_writer != -1) close(m_writer);
    m_writer = -1;
  }

 private:
  std::string m_path;
  int m_writer = -1;
};

std::string Numbered(const std::string& stem, int number) {
  const std::string digits = std::to_string(number);
  return stem + std::string(3 - digits.size(), '0') + digits;
}

// The package in one version: a tool and files of three classes (none, paused, late), with removal
// scripts of the last two; `scripts` adds scripts or replaces those.
PackageSpec Version(const std::string& version, const std::map<std::string, std::string>& scripts) {
  PackageSpec spec;
  spec.pkg = kName;
  spec.version = version;
  spec.classes = "none paused late";
  const std::string base = std::string(kName) + "/";
  spec.items = {{'d', kName, "0755", ""},
                {'d', base + "data", "0755", ""},
                {'f', base + "tool", "0755", "#!/bin/sh\necho " + version + "\n"}};
  for (int n = 0; n < kFilesPerClass; ++n) {
    spec.items.push_back({'f', base + Numbered("data/early-", n), "0644", version + " early\n"});
  }
  spec.items.push_back({'f', base + "paused.txt", "0644", version + " paused\n", "paused"});
  for (int n = 0; n < kFilesPerClass; ++n) {
    spec.items.push_back({'f', base + Numbered("data/late-", n), "0644", version + " late\n", "late"});
  }
  spec.scripts["r.late"] = "while read path; do rm -f \"$path\"; done\nexit 0\n";
  spec.scripts["r.paused"] = "while read path; do rm -f \"$path\"; done\nexit 0\n";
  for (const auto& script : scripts) spec.scripts[script.first] = script.second;
  return spec;
}

class InterruptedRun : public installer_test::package_test_base_t {
 protected:
  InterruptedRun() : package_test_base_t({kName}) {}

  // Also after a failed assertion: the tools would wait for the blocker, the other tests would find
  // the other admin file.
  void TearDown() override {
    fs::remove_all(m_blocker);
    fs::remove(m_otherAdminFile);
    package_test_base_t::TearDown();
  }

  // A record whose pkginfo file is a FIFO holds pkginfo while it reads the installed packages.
  const std::string m_blocker = util::system_path("/var/sadm/pkg/PRBzblocker");
  // Another program's admin file.
  const std::string m_otherAdminFile = util::system_path("/tmp/.oskel-installation-settings-0ther0.cfg");

  // A script's lines that wait at the moment while its FIFO exists.
  std::string WaitAt(const std::string& fifo) const {
    return "[ -p " + fifo + " ] && read line < " + fifo + "\n";
  }

  // Before each case: version 1.0 installed with the scripts given.
  void Reset(const std::map<std::string, std::string>& scripts) {
    if (InstalledVersion(kName) == "1.0" && scripts == m_installedScripts) return;
    if (!InstalledVersion(kName).empty()) Run({"remove-packages", "--packages", kName});
    const installer_test::SProcessResult installed =
        Run({"install-packages", "--packages", Datastream({Version("1.0", scripts)})});
    ASSERT_EQ(0, installed.status) << installed.out;
    ASSERT_EQ("1.0", InstalledVersion(kName));
    m_installedScripts = scripts;
  }

  // The package is whole in `version`, or (empty) none of its paths nor its record is there; no
  // tool's staging is left behind.
  void ExpectWhole(const std::string& version, const std::string& context) {
    EXPECT_EQ(version, InstalledVersion(kName)) << context;
    for (const Item& item : Version(version.empty() ? "0" : version, {}).items) {
      const std::string path = util::system_path("/opt/oskeltest/" + item.path);
      if (version.empty()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << context << ": " << item.path;
      } else if (item.type == 'f') {
        EXPECT_EQ(item.content, read_file(path)) << context << ": " << item.path;
      } else {
        EXPECT_TRUE(fs::is_directory(path)) << context << ": " << item.path;
      }
    }
    for (const auto& entry : fs::directory_iterator(util::system_path("/var/sadm/pkg"))) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(0u, name.rfind(".stage-", 0)) << context << ": " << name;
      EXPECT_NE(0u, name.rfind(".finished-", 0)) << context << ": " << name;
      EXPECT_NE(0u, name.rfind(".postremove-", 0)) << context << ": " << name;
    }
  }

 private:
  std::map<std::string, std::string> m_installedScripts;
};

TEST_F(InterruptedRun, EveryMomentOfAToolEndsWithThePackageWholeAndNoAdminFile) {
  const std::string fifo = m_dir.file("moment");
  // It must stay.
  svr4_package::WriteFile(m_otherAdminFile, "mail=\n");

  struct Case {
    std::string moment;
    // Of the installed version 1.0 and of the new version 2.0; no new version: the package is removed.
    std::map<std::string, std::string> installed;
    std::map<std::string, std::string> update;
    bool remove;
  };
  const std::string copyPairs = "while read source target; do cp \"$source\" \"$target\"; done\n";
  const std::string removePaths = "while read path; do rm -f \"$path\"; done\n";
  const Case cases[] = {
      {"pkginfo", {}, {}, false},
      // The files of the first class are in place, those of the last not yet; the postinstall that
      // follows makes pkgadd write its output before the package would be recorded.
      {"file installation",
       {},
       {{"i.paused", copyPairs + WaitAt(fifo) + "exit 0\n"}, {"postinstall", "exit 0\n"}},
       false},
      {"postinstall", {}, {{"postinstall", WaitAt(fifo) + "exit 0\n"}}, false},
      // The files of the last class and the paused one are gone, those of the first still there.
      {"pkgrm", {{"r.paused", removePaths + WaitAt(fifo) + "exit 0\n"}}, {}, true},
  };
  for (const Case& c : cases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      const std::string context = c.moment + ", " + strsignal(signal);
      Reset(c.installed);
      std::vector<std::string> args{"remove-packages", "--packages", kName};
      if (!c.remove) args = {"update-packages", "--packages", Datastream({Version("2.0", c.update)})};
      for (const std::string& word : NextLogArguments()) args.push_back(word);
      if (c.moment == "pkginfo") fs::create_directories(m_blocker);
      moment_t moment(c.moment == "pkginfo" ? m_blocker + "/pkginfo" : fifo);

      background_installer_t installer(args);
      ASSERT_TRUE(moment.Reached(60)) << context;
      ASSERT_EQ(0, kill(installer.pid(), signal)) << context;
      ASSERT_TRUE(installer.Wait(60)) << context;
      EXPECT_TRUE(WIFSIGNALED(installer.WaitStatus()) && WTERMSIG(installer.WaitStatus()) == signal)
          << context << ": wait status " << installer.WaitStatus();
      EXPECT_EQ(std::vector<std::string>{fs::path(m_otherAdminFile).filename().string()}, AdminFilesLeft())
          << context;
      // The tool ended before the program.
      EXPECT_TRUE(installer.WaitForGroup(0)) << context;

      moment.Release();
      EXPECT_TRUE(installer.WaitForGroup(60)) << context;
      fs::remove_all(m_blocker);
      const std::string now = InstalledVersion(kName);
      ExpectWhole(now == "1.0" ? now : c.remove ? "" : "2.0", context);
    }
  }
}

// While the program waits for a tool that goes on after the signal passed on to it, a second signal
// ends the program at once; the tool still undoes its package.
TEST_F(InterruptedRun, ASecondSignalEndsTheProgramWithoutWaitingForTheTool) {
  Reset({});
  const std::string ready = m_dir.file("ready");
  const std::string passed = m_dir.file("passed");
  const std::string go = m_dir.file("go");
  const std::string update = Datastream(
      {Version("2.0", {{"postinstall", "trap 'touch " + passed + "' TERM\ntouch " + ready +
                                           "\nwhile [ ! -e " + go + " ]; do sleep 0.05; done\nexit 0\n"}})});

  std::vector<std::string> args{"update-packages", "--packages", update};
  for (const std::string& word : NextLogArguments()) args.push_back(word);
  background_installer_t installer(args);
  ASSERT_TRUE(WaitForFile(ready, 60));
  ASSERT_EQ(0, kill(installer.pid(), SIGTERM));
  ASSERT_TRUE(WaitForFile(passed, 30)) << "the signal did not reach the package's script";
  ASSERT_EQ(0, kill(installer.pid(), SIGINT));
  ASSERT_TRUE(installer.Wait(30));
  EXPECT_TRUE(WIFSIGNALED(installer.WaitStatus()) && WTERMSIG(installer.WaitStatus()) == SIGINT)
      << "wait status " << installer.WaitStatus();
  EXPECT_EQ(std::vector<std::string>{}, AdminFilesLeft());

  svr4_package::WriteFile(go, "");
  EXPECT_TRUE(installer.WaitForGroup(60));
  ExpectWhole("1.0", "after the second signal");
}

// A signal the program was started with ignored (nohup, a background job of a shell) is neither
// passed on nor ends the program.
TEST_F(InterruptedRun, ASignalIgnoredAtStartStaysIgnored) {
  Reset({});
  const std::string fifo = m_dir.file("moment");
  std::vector<std::string> args{"update-packages", "--packages",
                                Datastream({Version("2.0", {{"postinstall", WaitAt(fifo) + "exit 0\n"}})})};
  for (const std::string& word : NextLogArguments()) args.push_back(word);
  moment_t moment(fifo);
  background_installer_t installer(args, {}, {SIGHUP});
  ASSERT_TRUE(moment.Reached(60));
  ASSERT_EQ(0, kill(installer.pid(), SIGHUP));
  moment.Release();
  ASSERT_TRUE(installer.Wait(60));
  EXPECT_EQ(0, installer.Result().status) << installer.Result().out;
  EXPECT_EQ(std::vector<std::string>{}, AdminFilesLeft());
  ExpectWhole("2.0", "with SIGHUP ignored");
}

}  // namespace
