/*
 * Tests the Linux process helpers: the running executable's path read from /proc/self/exe, how
 * link targets are returned, stopwatch conversions from seconds and nanoseconds, and the error
 * text for a shared library that cannot be loaded.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "options/lin_module.h"
#include "options/self_exe_path.h"
#include "options/stopwatch.h"
#include "posix/self_exe_link.h"
#include "support/scoped_temp_dir.h"

namespace {

TEST(SelfExePath, IsTheTargetOfTheProcessLink) {
  char target[PATH_MAX] = {};
  // readlink does not add a terminating zero; the zeroed buffer and the size minus one leave room
  // for it.
  ASSERT_LT(0, readlink("/proc/self/exe", target, sizeof(target) - 1));
  EXPECT_EQ(std::string(target), lin::get_self_exe_path());
  // The wide form widens each byte of the narrow path.
  EXPECT_EQ(std::wstring(target, target + std::string(target).size()), lin::get_self_exe_wpath());
}

TEST(SelfExePath, LinkTargetsAreReturnedAsTheLinkStatesThem) {
  scoped_temp_dir_t dir;
  const std::string relative = dir.file("relative");
  const std::string absolute = dir.file("absolute");
  const std::string file = dir.file("file");
  ASSERT_EQ(0, symlink("../bin/agentd", relative.c_str()));
  ASSERT_EQ(0, symlink("/opt/agent/bin/agentd", absolute.c_str()));
  ASSERT_EQ(0, close(creat(file.c_str(), 0644)));
  // Link targets come back exactly as stored, relative ones unresolved; a plain file or a missing
  // path returns the given path itself.
  EXPECT_EQ("../bin/agentd", posix::read_self_exe_link(relative));
  EXPECT_EQ("/opt/agent/bin/agentd", posix::read_self_exe_link(absolute));
  EXPECT_EQ(file, posix::read_self_exe_link(file));
  EXPECT_EQ(dir.file("missing"), posix::read_self_exe_link(dir.file("missing")));
}

TEST(Stopwatch, ConversionsTruncate) {
  // {2, 500000000} gives 2500 ms and 2500000 us; 999999999 ns truncates to 999 ms instead of
  // rounding up to 3000.
  EXPECT_EQ(2500, lin::stopwatch_t::to_ms({2, 500000000}));
  EXPECT_EQ(2500000u, lin::stopwatch_t::to_us({2, 500000000}));
  EXPECT_EQ(2999, lin::stopwatch_t::to_ms({2, 999999999}));
  EXPECT_EQ(2999999u, lin::stopwatch_t::to_us({2, 999999999}));
  const lin::stopwatch_t watch;
  EXPECT_LE(0, watch.elapsed_ms());
  // A fresh stopwatch reports less than one whole second.
  EXPECT_EQ(0u, watch.elapsed_seconds());
}

TEST(LinModule, MissingLibraryNamesThePathAndTheLoadersReason) {
  const std::string path = "/nonexistent/libnothing.so";
  try {
    lin::lin_module_t module(path);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    // The message names the path, and the loader's reason begins with that path again.
    EXPECT_EQ("Dynamic library cannot be loaded. Path to library: [" + path + "]. Error: [" + path +
                  ": cannot open shared object file: No such file or directory]",
              std::string(e.what()));
  }
}

}  // namespace
