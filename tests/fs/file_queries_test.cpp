/*
 * Checks the util file query helpers: free space checks, reading and applying FileInfo, short
 * stat, the fixed-size security buffer, and the flag switches that only warn. Helpers that report
 * failure by return value are checked for leaving their output untouched. Those that log are
 * checked through log_lines_t, by counting matching lines. Tests that need root skip otherwise.
 */
#include "fs/file_queries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "exc/exc_base.h"
#include "fs/file_info.h"
#include "fs/fs_operations.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

namespace {

std::string MakeFile(const scoped_temp_dir_t& dir, const std::string& name, mode_t mode) {
  const std::string path = dir.file(name);
  std::ofstream(path) << "content";
  EXPECT_EQ(0, ::chmod(path.c_str(), mode));
  return path;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::stat(path.c_str(), &info));
  // Only the permission and special bits.
  return info.st_mode & 07777;
}

TEST(FileQueries, FreeSpaceCheckPassesForZeroAndNamesTheCountsWhenShort) {
  scoped_temp_dir_t dir;
  // A request of zero passes.
  EXPECT_NO_THROW(util::fs_check_free_space(dir.path(), 0));
  const uint64_t required = std::numeric_limits<uint64_t>::max();
  // The file system is shared with whatever else runs on the machine, so the available count can
  // move at any time: the message must give a count close to one measured just before.
  const uint64_t available = boost::filesystem::space(dir.path()).available;
  try {
    util::fs_check_free_space(dir.path(), required);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string text = e.what();
    // The requested count is printed with comma thousands separators; the available count is
    // parsed after the commas are removed.
    const std::string head = "Insufficient disk space. Folder: [" + dir.path() +
                             "]. Requested space: [18,446,744,073,709,551,615]. Available free space: [";
    ASSERT_EQ(0u, text.rfind(head, 0)) << text;
    ASSERT_EQ("].", text.substr(text.size() - 2)) << text;
    std::string digits = text.substr(head.size(), text.size() - 2 - head.size());
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    const uint64_t reported = std::stoull(digits);
    // One GiB either way of the count measured just before.
    const uint64_t slack = uint64_t(1) << 30;
    EXPECT_LE(reported, available + slack) << text;
    EXPECT_GE(reported + slack, available) << text;
  }
}

TEST(FileQueries, FreeSpaceIsMeasuredOnTheDirectoryPart) {
  scoped_temp_dir_t dir;
  // The file does not exist, yet a free space figure comes back, since it is measured on the
  // directory the file would be in.
  EXPECT_GT(util::fs_get_free_space(dir.file("not-yet-created.log")), 0u);
  // A bare name that does not exist throws boost's filesystem_error.
  EXPECT_THROW(util::fs_get_free_space("no-such-relative-name"), boost::filesystem::filesystem_error);
}

TEST(FileQueries, FileInfoOfAMissingPathLeavesTheRecord) {
  scoped_temp_dir_t dir;
  FileInfo info;
  info.name.Set("kept");
  // False on a missing path, and the record keeps its earlier name.
  EXPECT_FALSE(util::fs_get_file_info(dir.file("missing"), info));
  EXPECT_EQ("kept", info.name.value);
  EXPECT_FALSE(util::fs_apply_file_info(dir.file("missing"), info));

  const std::string path = MakeFile(dir, "file", 0640);
  EXPECT_TRUE(util::fs_get_file_info(path, info));
  EXPECT_EQ("file", info.name.value);
  // The mode comes back decimal-coded: 0640 reads as 640.
  EXPECT_EQ(640u, info.meta.mode.value);
  EXPECT_EQ(7u, util::fs_get_file_size(path));
}

TEST(FileQueries, AppliesAStoredRecordOntoAnotherFile) {
  scoped_temp_dir_t dir;
  const std::string source = MakeFile(dir, "source", 0604);
  const std::string target = MakeFile(dir, "target", 0666);
  FileInfo info;
  ASSERT_TRUE(util::fs_get_file_info(source, info));
  EXPECT_TRUE(util::fs_apply_file_info(target, info));
  // 0604 differs from the target's 0666, so a successful copy of the mode shows.
  EXPECT_EQ(0604u, ModeOf(target));
}

TEST(FileQueries, ShortStatChecksTheRecordPointerAndReportsMissingPaths) {
  scoped_temp_dir_t dir;
  try {
    // A null record pointer throws rather than returning false.
    util::fs_short_stat(dir.path(), nullptr);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("util::fs_short_stat(): Incorrect parameter <file_short_stat_t* _stat == nullptr> was given",
              std::string(e.what()));
  }
  util::file_short_stat_t record;
  EXPECT_FALSE(util::fs_short_stat(dir.file("missing"), &record));
  const std::string path = dir.path();
  // The wide-string form takes the same path.
  EXPECT_TRUE(util::fs_short_stat(std::wstring(path.begin(), path.end()), &record));
  EXPECT_TRUE(record.is_directory);
  EXPECT_NO_THROW(util::fs_probe_access(L"/"));
}

TEST(FileQueries, FileSecurityRoundTripsThroughBytes) {
  scoped_temp_dir_t dir;
  const std::string path = MakeFile(dir, "file", 0600);
  const std::vector<char> bytes = util::fs_get_file_security(path);
  // A security buffer has a fixed size of 27 bytes here.
  ASSERT_EQ(27u, bytes.size());
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  // Setting the saved bytes brings back the 0600 mode after chmod changed it.
  EXPECT_TRUE(util::fs_set_file_security(path, bytes));
  EXPECT_EQ(0600u, ModeOf(path));
}

TEST(FileQueries, FileSecurityFailuresAreLoggedNotThrown) {
  scoped_temp_dir_t dir;
  const std::string path = MakeFile(dir, "file", 0600);
  log_lines_t log;
  // A 26-byte buffer is refused before any change, with two log lines and a false result.
  EXPECT_FALSE(util::fs_set_file_security(path, std::vector<char>(26, 'N')));
  EXPECT_EQ(0600u, ModeOf(path));
  EXPECT_EQ(1u, log.With("Failed to set file security: " + path).size());
  EXPECT_EQ(1u, log.With("Invalid security buffer size: 26 != 27").size());

  const std::string missing = dir.file("missing");
  std::vector<char> out = {'x'};
  util::fs_get_file_security(missing, out);
  // A failed read leaves the caller's vector as it was, and the returning form gives an empty
  // vector.
  EXPECT_EQ(std::vector<char>{'x'}, out);
  EXPECT_TRUE(util::fs_get_file_security(missing).empty());
  // One line for each of the two reads.
  EXPECT_EQ(2u, log.With("Failed to get file security: " + missing).size());
}

TEST(FileQueries, FlagSwitchesOnlyWarn) {
  scoped_temp_dir_t dir;
  log_lines_t log;
  EXPECT_NO_THROW(util::fs_try_set_immutable(dir.file("missing"), true));
  EXPECT_NO_THROW(util::fs_try_set_nocow(dir.file("missing"), false));
  // A null file pointer is also only warned about.
  EXPECT_NO_THROW(util::fs_try_set_nocow(posix::posix_file_ptr_t(), true));
  EXPECT_EQ(1u, log.With("WARN|Unable to set IMMUTABLE file attribute").size());
  EXPECT_EQ(1u, log.With("WARN|Unable to remove NOCOW file attribute").size());
  EXPECT_EQ(1u, log.With("WARN|Unable to set NOCOW file attribute").size());
}

// Clearing goes through the path form too: an immutable file cannot be opened for writing.
TEST(FileQueries, ImmutableFlagCanBeSetAndClearedByPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  scoped_temp_dir_t dir;
  const std::string path = MakeFile(dir, "file", 0644);
  util::fs_try_set_immutable(path, true);
  // chmod fails on an immutable file, so a failure here shows the flag took.
  const bool immutable = ::chmod(path.c_str(), 0600) != 0;
  util::fs_try_set_immutable(path, false);
  const bool cleared = ::chmod(path.c_str(), 0600) == 0;
  if (!cleared) {
    // Never leave an undeletable file behind.
    const posix::posix_file_ptr_t file = posix::posix_file_t::Open4Read(path, false, false);
    // Opened for reading, since an immutable file cannot be opened for writing.
    util::fs_change_file_flags(*file, 0, 0x10);
  }
  // If chmod succeeded right after the flag was set, the flag did not take, and the test skips.
  if (!immutable) GTEST_SKIP() << "no inode flags on " << dir.path();
  EXPECT_TRUE(cleared);
}

TEST(FileQueries, FilesInfoListingIsNotAvailable) {
  scoped_temp_dir_t dir;
  try {
    util::fs_get_files_info(dir.path());
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    // Listing a directory's FileInfo records throws logic_error.
    EXPECT_EQ("linux addFilesFromDir not implemented", std::string(e.what()));
  }
}

}  // namespace
