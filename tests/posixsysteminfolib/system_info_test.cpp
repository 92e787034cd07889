/*
 * Tests posixsysteminfolib's system queries. GetBinaryFullPath runs which in a child process on
 * every call, keeping nothing between calls, and returns its answer without the line feed. When
 * which fails, or prints more than 65536 bytes on either stream, it throws a failure chained with
 * "--tr:" lines; TryGetBinaryFullPath returns empty text and logs a warning instead. Fake tools,
 * and a fake which, live in a temporary directory that path_prefix_t puts first on PATH. The
 * kernel checks cover the empty flavour, the non-virtual answer and how ParseKernelRelease reads
 * release strings.
 */
#include "posixsysteminfolib/system_info.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

// Puts a directory in front of the test process's PATH for its lifetime.
class path_prefix_t {
 public:
  // had_ records whether PATH existed at all, so the destructor can unset it rather than leave an
  // empty value behind.
  explicit path_prefix_t(const std::string& directory) {
    const char* path = std::getenv("PATH");
    had_ = path != nullptr;
    if (had_) old_ = path;
    setenv("PATH", (directory + ":" + old_).c_str(), 1);
  }
  // Restores PATH exactly as found, so later tests in the same process see the original search
  // order.
  ~path_prefix_t() {
    if (had_) {
      setenv("PATH", old_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(BinaryFullPath, IsWhatWhichPrintsWithoutTheLineFeed) {
  scoped_temp_dir_t dir;
  const std::string tool = dir.file("oskel-fake-tool");
  // The script only has to exist and be executable, because which looks for the file and never
  // runs it; chmod 0755 makes it count as executable.
  std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
  chmod(tool.c_str(), 0755);
  path_prefix_t prefix(dir.path());

  log_lines_t log;
  // The expected value is the temporary file's full path, so the one line which prints must come
  // back with its line feed removed.
  EXPECT_EQ(posixsysteminfolib::GetBinaryFullPath("oskel-fake-tool"), tool);
  EXPECT_EQ(posixsysteminfolib::GetBinaryFullPath("oskel-fake-tool"), tool);
  // Nothing is remembered: every call asks which again.
  EXPECT_EQ(log.With("Creating child process: which with arguments: oskel-fake-tool").size(), 2u);
}

TEST(BinaryFullPath, FindsTheStandInToolsOfTheSystemRoot) {
  if (util::system_root().empty()) GTEST_SKIP() << "needs a system root";
  EXPECT_EQ(posixsysteminfolib::GetBinaryFullPath("pkgadd"), util::system_path("/usr/sbin/pkgadd"));
  EXPECT_EQ(posixsysteminfolib::GetBinaryFullPath("pkginfo"), util::system_path("/usr/bin/pkginfo"));
}

TEST(BinaryFullPath, MissingCommandFailsOrGivesEmptyTextWithAWarning) {
  const std::string failure =
      "Child process has failed. Exit code: [1].\n"
      "--tr:Failed to run command [which] with arguments.\n"
      "--tr:Failed to get full path for binary oskel-no-such-tool.";
  // The first line comes from the failed child (which exits 1); each "--tr:" line adds the context
  // of an outer layer, the command and then the binary.
  EXPECT_EQ(what_of([] { posixsysteminfolib::GetBinaryFullPath("oskel-no-such-tool"); }), failure);

  log_lines_t log;
  // Only the Try variant turns the failure into an empty result and a single warning line.
  EXPECT_EQ(posixsysteminfolib::TryGetBinaryFullPath("oskel-no-such-tool"), "");
  EXPECT_EQ(
      log.With("posix_sys| WARN|"),
      (std::vector<std::string>{"posix_sys| WARN|Failed to get full path for binary oskel-no-such-tool."}));
}

// A which of the test's own whose answer is one line of x on the stream given: 65536 bytes with the
// line feed fit, one more is an error that names the command, on either stream.
TEST(BinaryFullPath, AnAnswerLongerThan64KiBFailsNamingWhich) {
  // The fake which written below into this directory shadows the system one for the rest of the
  // test.
  scoped_temp_dir_t dir;
  path_prefix_t prefix(dir.path());
  const std::string failure =
      "] is longer than [65536] bytes.\n"
      "--tr:Failed to run command [which] with arguments.\n"
      "--tr:Failed to get full path for binary oskel-fake-tool.";
  // The first case prints 65535 x plus echo's line feed, 65536 bytes in all, which fits. The
  // second prints 65537 bytes and fails on standard output. The third prints 65537 bytes on
  // standard error alone.
  struct Case {
    std::string script;
    std::string what;
  } const cases[] = {
      {"head -c 65535 /dev/zero | tr '\\000' x; echo", ""},
      {"head -c 65536 /dev/zero | tr '\\000' x; echo",
       "The standard output of command [which oskel-fake-tool" + failure},
      {"head -c 65537 /dev/zero | tr '\\000' x >&2",
       "The standard error of command [which oskel-fake-tool" + failure},
  };
  for (const Case& c : cases) {
    // std::ios::trunc replaces the previous case's script, because each case reuses the same file.
    std::ofstream(dir.file("which"), std::ios::trunc) << "#!/bin/sh\n" << c.script << "\n";
    chmod(dir.file("which").c_str(), 0755);
    if (c.what.empty()) {
      // The 65536 bytes come back as 65535 x with the trailing line feed stripped.
      EXPECT_EQ(posixsysteminfolib::GetBinaryFullPath("oskel-fake-tool"), std::string(65535, 'x'));
    } else {
      EXPECT_EQ(what_of([] { posixsysteminfolib::GetBinaryFullPath("oskel-fake-tool"); }), c.what)
          << c.script;
    }
  }
}

TEST(KernelFacts, FlavourIsEmptyAndTheSystemIsNotVirtual) {
  log_lines_t log;
  EXPECT_EQ(posixsysteminfolib::GetKernelFlavour(), "");
  EXPECT_FALSE(posixsysteminfolib::IsSystemVirtual());
  // Only the check for a virtual system logs under posix_sys; the flavour query logs nothing.
  EXPECT_EQ(log.With("posix_sys|"), (std::vector<std::string>{"posix_sys| Checking if system is virtual"}));
}

TEST(KernelFacts, ParseKernelReleaseReadsTheNumbersBeforeTheFirstDash) {
  // Only the part before the first dash is read, as up to four dot-separated numbers with missing
  // ones as 0. A fifth number, as in "5.4.17.2136.1", gives 0 in the fourth place, and empty text
  // gives the default SVersion.
  struct Case {
    std::string release;
    SVersion expected;
  } cases[] = {
      {"4.18.0-305.el8.x86_64", SVersion(4, 18, 0, 0)},  {"5.4.17.2136-uek", SVersion(5, 4, 17, 2136)},
      {"3.10.0-1160.el7.x86_64", SVersion(3, 10, 0, 0)}, {"6.1", SVersion(6, 1, 0, 0)},
      {"5.4.17.2136.1-x", SVersion(5, 4, 17, 0)},        {"", SVersion()}};
  for (const Case& c : cases) {
    EXPECT_EQ(posixsysteminfolib::ParseKernelRelease(c.release), c.expected) << c.release;
  }
}

}  // namespace
