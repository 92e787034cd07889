/*
 * Checks that get_current_binary_path matches /proc/self/exe. It also checks that
 * detail::resolve_binary_path resolves symlinks, keeps a missing absolute path unchanged and falls
 * back to this program's path for relative or empty names.
 */
#include "posix/current_binary_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "support/scoped_temp_dir.h"

namespace {

std::string self_exe() {
  char path[PATH_MAX] = {};
  // readlink adds no terminator, so the zeroed array and the size - 1 limit keep the result
  // terminated; any failure gives an empty string.
  if (readlink("/proc/self/exe", path, sizeof(path) - 1) <= 0) return "";
  return path;
}

TEST(CurrentBinaryPath, IsTheResolvedPathOfThisProgram) {
  EXPECT_EQ(self_exe(), posix::get_current_binary_path());
}

TEST(CurrentBinaryPath, RecordedNamesResolveWithoutTheWorkingDirectory) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("agentd");
  std::ofstream(target).close();
  ASSERT_EQ(0, symlink(target.c_str(), dir.file("link").c_str()));
  char resolved[PATH_MAX];
  ASSERT_NE(nullptr, realpath(target.c_str(), resolved));

  EXPECT_EQ(std::string(resolved), posix::detail::resolve_binary_path(dir.file("link")));
  EXPECT_EQ(dir.file("gone"), posix::detail::resolve_binary_path(dir.file("gone")));
  // A relative name would resolve against the current directory, which may hold anything.
  char previous[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  // dir holds a file named agentd, yet the relative name is expected to give this program's path,
  // not that file.
  const std::string relative = posix::detail::resolve_binary_path("agentd");
  const std::string empty = posix::detail::resolve_binary_path("");
  ASSERT_EQ(0, chdir(previous));
  EXPECT_EQ(self_exe(), relative);
  EXPECT_EQ(self_exe(), empty);
}

}  // namespace
