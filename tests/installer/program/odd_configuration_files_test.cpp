// The configuration file and the options file are read only when they are regular files of a sane
// size: a FIFO, a device, a directory or a huge file is a file that fails to load, logged as each
// reader says a file it cannot open or read, with the reason on the next line, and the program goes on
// with the defaults instead of hanging or reading without end.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/background_installer.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::background_installer_t;

const char kVersionDocument[] =
    "<LinuxInstallerVersion VersionStr=\"13.0.2.29\"><Version Major=\"13\" Minor=\"0\" Revision=\"2\" "
    "Build=\"29\" /></LinuxInstallerVersion>\n";

// Moves a file of the system root aside for the scope, so that something else can take its place.
class moved_aside_t {
 public:
  explicit moved_aside_t(std::string path) : m_path(std::move(path)), m_aside(m_path + ".test-aside") {
    std::error_code missing;
    fs::rename(m_path, m_aside, missing);
    m_moved = !missing;
  }
  ~moved_aside_t() {
    std::error_code ignored;
    fs::remove(m_path, ignored);
    if (m_moved) fs::rename(m_aside, m_path, ignored);
  }
  moved_aside_t(const moved_aside_t&) = delete;
  moved_aside_t& operator=(const moved_aside_t&) = delete;

 private:
  std::string m_path;
  std::string m_aside;
  bool m_moved = false;
};

// Whether the line of the text that starts at `start` ends with `end`.
bool line_ends_with(const std::string& text, std::string::size_type start, const std::string& end) {
  const std::string line = text.substr(start, text.find('\n', start) - start);
  return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
}

class OddConfigurationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  }
  scoped_temp_dir_t m_dir;
};

TEST_F(OddConfigurationFiles, AreFilesThatFailToLoad) {
  const std::string configuration = util::system_path("/etc/oskel/oskel.ini");
  const std::string options = util::system_path("/etc/OskelAgentConfig");
  struct Kind {
    std::string name;
    std::function<void(const std::string&)> make;
    // Why the file was not read, after its path in square brackets; empty when nothing says more.
    std::string reason;
  } const kinds[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "is not a regular file."},
      {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       "is not a regular file."},
      {"a file of 65 MiB",
       [](const std::string& path) {
         std::ofstream(path).put('#');
         fs::resize_file(path, 65u << 20);
       },
       "is larger than 67108864 bytes."},
      {"a directory", [](const std::string& path) { fs::create_directory(path); }, "is not a regular file."},
      {"a link to nothing", [](const std::string& path) { fs::create_symlink(path + ".nowhere", path); }, ""},
  };
  struct File {
    std::string path;
    // What the log says when the file fails to load, then what says that it could not be read.
    std::string failure;
    std::string not_read;
  } const files[] = {
      {configuration, "Failed to read config file by default path [" + configuration + "].",
       configuration + ": cannot open file"},
      {options, "Unable to read configuration", "Error reading file"},
  };
  int run = 0;
  for (const File& file : files) {
    for (const Kind& kind : kinds) {
      const std::string what = kind.name + " at " + file.path;
      const moved_aside_t original(file.path);
      kind.make(file.path);
      const std::string logs = m_dir.file("log" + std::to_string(++run));
      background_installer_t installer({"version", "--log-path", logs});
      if (!installer.Wait(10)) {
        ADD_FAILURE() << what << ": still running after 10 s";
        continue;
      }
      EXPECT_EQ(installer.Result().out, kVersionDocument) << what;
      EXPECT_EQ(installer.Result().status, 0) << what;
      const std::string log = read_file(logs + "/oskelinstaller.log");
      const std::string::size_type failure = log.find(file.failure);
      if (file.path == options && kind.reason.empty()) {
        // Nothing at the end of the link: no options file, as when there is none.
        EXPECT_EQ(failure, std::string::npos) << what << "\n" << log;
        continue;
      }
      EXPECT_NE(failure, std::string::npos) << what << "\n" << log;
      if (failure == std::string::npos) continue;
      const std::string::size_type not_read = log.find('\n', failure) + 1;
      EXPECT_TRUE(line_ends_with(log, not_read, "|" + file.not_read)) << what << "\n" << log;
      if (kind.reason.empty()) continue;
      EXPECT_TRUE(
          line_ends_with(log, log.find('\n', not_read) + 1, "|File [" + file.path + "] " + kind.reason))
          << what << "\n"
          << log;
    }
  }
}

}  // namespace
