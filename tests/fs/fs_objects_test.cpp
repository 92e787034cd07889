/*
 * Checks the util file system object helpers in a scoped temporary directory: existence with and
 * without following links, short stat records, device ids, inode flag words, symlinks, file
 * creation, the temporary path, volume path parsing, the external free space check, removal and
 * rename. Errors other than a plain missing path throw errno_exc_t or runtime_exc_t, and their
 * full text is compared. The free space check runs a script that make_fake_tool writes, so the
 * tests control the output it parses. scoped_env_t restores TMPDIR or PATH after the tests that
 * change them.
 */
#include "fs/fs_objects.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

void write_file(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

// Restores an environment variable at the end of the scope.
class scoped_env_t {
 public:
  // name must outlive the object, since only the pointer is kept; the tests pass string literals.
  explicit scoped_env_t(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_value_ = value != nullptr;
    if (had_value_) value_ = value;
  }
  // Restores the saved value, or removes the variable if it was unset at construction.
  ~scoped_env_t() {
    if (had_value_) {
      ::setenv(name_, value_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_value_;
  std::string value_;
};

TEST(FsExists, DanglingLinkExistsOnlyWithoutFollowing) {
  scoped_temp_dir_t dir;
  const std::string link = dir.file("link");
  ASSERT_EQ(0, ::symlink(dir.file("missing").c_str(), link.c_str()));
  // Following the link reaches a missing target, so it does not exist.
  EXPECT_FALSE(util::fs_exists(link));
  EXPECT_FALSE(util::fs_exists(std::wstring(link.begin(), link.end())));
  EXPECT_TRUE(util::fs_exists_no_follow(link));
  EXPECT_TRUE(util::fs_exists(dir.path()));
  EXPECT_FALSE(util::fs_exists(dir.file("missing")));
}

TEST(FsExists, PathBelowRegularFileIsAnError) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "x");
  const std::string below = dir.file("file") + "/x";
  for (bool follow : {true, false}) {
    try {
      // ENOTDIR is an error for both forms, not a false answer.
      follow ? util::fs_exists(below) : util::fs_exists_no_follow(below);
      ADD_FAILURE() << "no exception";
    } catch (const posix::errno_exc_t& e) {
      EXPECT_EQ(ENOTDIR, e.GetErrno());
      EXPECT_EQ(std::string(strerror(ENOTDIR)) + "\nFailed to get file system object info: '" + below + "'",
                e.what());
    }
  }
}

TEST(FsFillShortStat, Kinds) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "12345");
  ASSERT_EQ(0, ::mkfifo(dir.file("fifo").c_str(), 0600));
  ASSERT_EQ(0, ::symlink("file", dir.file("link").c_str()));

  util::file_short_stat_t record;
  ASSERT_TRUE(util::fs_fill_short_stat(dir.file("file"), record));
  EXPECT_EQ(5u, record.size);
  EXPECT_TRUE(record.is_regular);
  EXPECT_FALSE(record.is_other);

  util::file_short_stat_t fifo;
  ASSERT_TRUE(util::fs_fill_short_stat(dir.file("fifo"), fifo));
  EXPECT_TRUE(fifo.is_fifo);
  // A FIFO counts as "other" as well as setting is_fifo.
  EXPECT_TRUE(fifo.is_other);
  EXPECT_FALSE(fifo.is_regular);

  util::file_short_stat_t link;
  ASSERT_TRUE(util::fs_fill_short_stat(dir.file("link"), link));
  EXPECT_TRUE(link.is_symlink);
  // For a link, the size is that of the link itself, not of its target.
  EXPECT_EQ(4u, link.size);  // the length of "file"

  // is_other is never cleared by a later fill.
  ASSERT_TRUE(util::fs_fill_short_stat(dir.file("file"), fifo));
  EXPECT_TRUE(fifo.is_regular);
  EXPECT_FALSE(fifo.is_fifo);
  EXPECT_TRUE(fifo.is_other);
}

TEST(FsFillShortStat, MissingPathLeavesRecordUntouched) {
  scoped_temp_dir_t dir;
  util::file_short_stat_t record;
  record.size = 77;
  record.is_directory = true;
  // A missing path gives false and changes no field.
  EXPECT_FALSE(util::fs_fill_short_stat(dir.file("missing"), record));
  EXPECT_EQ(77u, record.size);
  EXPECT_TRUE(record.is_directory);

  write_file(dir.file("file"), "x");
  const std::string below = dir.file("file") + "/x";
  try {
    util::fs_fill_short_stat(below, record);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(
        std::string(strerror(ENOTDIR)) + "\nFailed to perform [stat] operation on the file '" + below + "'",
        e.what());
  }
}

TEST(FsDevice, SameFileSystemAndMissingPath) {
  scoped_temp_dir_t dir;
  write_file(dir.file("a"), "a");
  EXPECT_TRUE(util::fs_is_same_device(dir.file("a"), dir.path()));
  // The wide-string form of the same check.
  EXPECT_TRUE(util::fs_is_same_device(std::wstring(L"/"), std::wstring(L"/")));
  const std::string missing = dir.file("missing");
  try {
    util::fs_get_device_id(missing);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nProblem with getting statistics on file: '" + missing + "'",
              e.what());
  }
}

int read_flags(const std::string& path) {
  // If open fails, the ioctl fails too, and -1 is returned.
  const int fd = ::open(path.c_str(), O_RDONLY);
  int word = 0;
  const int result = ::ioctl(fd, FS_IOC_GETFLAGS, &word);
  ::close(fd);
  return result == 0 ? word : -1;
}

TEST(FsFileFlags, ImmutableIsSetAndClearedThroughThePathKeepingOtherBits) {
  scoped_temp_dir_t dir;
  const std::string file = dir.file("file");
  write_file(file, "x");
  const int before = read_flags(file);
  if (before < 0) GTEST_SKIP() << "no file flags here: " << strerror(errno);
  try {
    util::fs_set_immutable(file, true);
  } catch (const posix::errno_exc_t& e) {
    // No privilege, or no flag support on this file system, skips the test.
    if (e.GetErrno() == EPERM || e.GetErrno() == ENOTTY || e.GetErrno() == EOPNOTSUPP)
      GTEST_SKIP() << e.what();
    throw;
  }
  // Only the immutable bit changes; every other bit stays as before.
  EXPECT_EQ(before | FS_IMMUTABLE_FL, read_flags(file));
  // An immutable file cannot be opened for writing; clearing must still work.
  util::fs_set_immutable(file, false);
  EXPECT_EQ(before & ~FS_IMMUTABLE_FL, read_flags(file));
  EXPECT_NO_THROW(util::fs_remove_path(file));
}

TEST(FsFileFlags, UnsupportedFileSystemFailsWithTheReadMessage) {
  // A pipe has no flag word.
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  // The read end; once the write end is closed, this is a descriptor with no flag word.
  const posix::posix_file_ptr_t file = posix::posix_file_t::Attach(fds[0], util::str_t("pipe"), true, true);
  ::close(fds[1]);
  try {
    util::fs_set_nocow(*file, true);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(
        posix::errno_exc_t::GetErrorText(e.GetErrno()) + "\nPOSIX: Failed to get file flags. File: [pipe].",
        e.what());
  }
}

TEST(FsSymlink, CreateAndRemove) {
  scoped_temp_dir_t dir;
  const std::string link = dir.file("link");
  EXPECT_TRUE(util::fs_create_symlink(link, "target"));
  EXPECT_EQ("target", boost::filesystem::read_symlink(link).string());
  // The link already exists, so a second create throws.
  EXPECT_THROW(util::fs_create_symlink(link, "other"), posix::errno_exc_t);

  util::fs_remove_symlink(link);
  EXPECT_FALSE(util::fs_exists_no_follow(link));

  // Any non-directory goes.
  write_file(dir.file("file"), "x");
  // fs_remove_symlink removes a regular file too.
  util::fs_remove_symlink(dir.file("file"));
  EXPECT_FALSE(util::fs_exists(dir.file("file")));

  try {
    // A directory is refused with a short message.
    util::fs_remove_symlink(dir.path());
    ADD_FAILURE() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to remove symlink", e.what());
  }
}

TEST(FsSymlink, RemovingMissingPathNamesIt) {
  scoped_temp_dir_t dir;
  const std::string missing = dir.file("missing");
  try {
    util::fs_remove_symlink(missing);
    ADD_FAILURE() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ("Failed to remove symlink: Symlink does not found by path '" + missing + "'", e.what());
  }
}

TEST(FsCreateFile, CreatesEmptyOrKeepsContent) {
  scoped_temp_dir_t dir;
  util::fs_create_file(dir.file("new"));
  EXPECT_EQ("", read_file(dir.file("new")));
  write_file(dir.file("old"), "content");
  // An existing file keeps its content.
  util::fs_create_file(std::wstring(L"") + boost::filesystem::path(dir.file("old")).wstring());
  EXPECT_EQ("content", read_file(dir.file("old")));

  const posix::posix_file_ptr_t file =
      util::fs_open_or_create(boost::filesystem::path(dir.file("o")).wstring());
  // Two bytes written through the returned file handle.
  file->Write(2, "ab");
  file->close();
  EXPECT_EQ("ab", read_file(dir.file("o")));
}

TEST(FsGetTempPath, FromTmpdirWithTrailingSlash) {
  scoped_env_t keep("TMPDIR");
  struct Case {
    const char* value;  // nullptr: unset
    std::wstring expected;
  };
  // An unset or empty TMPDIR falls back to /tmp/, and a trailing slash is added only when missing.
  const Case cases[] = {
      {nullptr, L"/tmp/"},
      {"", L"/tmp/"},
      {"/var/tmp", L"/var/tmp/"},
      {"/var/tmp/", L"/var/tmp/"},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", c.value, 1);
    }
    EXPECT_EQ(c.expected, util::fs_get_temp_path()) << (c.value ? c.value : "unset");
  }
}

TEST(FsIsVmfsPath, VolumeIsTheFirstElementAfterThePrefix) {
  struct Case {
    std::string path;
    bool expected;
    std::string volume;
  };
  // The prefix match ignores case, and the volume keeps the case it was given. A backslash also
  // ends the volume element. With nothing after the prefix, the volume is the prefix itself. The
  // prefix must end at a separator, and a path that doesn't match leaves volume untouched.
  const Case cases[] = {
      {"/VMFS/Volumes/ds1/dir/file", true, "/VMFS/Volumes/ds1"},
      {"/vmfs/volumes/ds1\\x", true, "/vmfs/volumes/ds1"},
      {"/vmfs/volumes/", true, "/vmfs/volumes/"},
      {"/vmfs/vol", false, "untouched"},
      {"/vmfs/volumesX/ds1", false, "untouched"},
  };
  for (const Case& c : cases) {
    std::string volume = "untouched";
    EXPECT_EQ(c.expected, util::fs_is_vmfs_path(c.path, volume)) << c.path;
    EXPECT_EQ(c.volume, volume) << c.path;
  }
}

// A stand-in for vmkfstools that records the volume it was asked about and prints the two lines the
// check reads, with `available` bytes free.
std::string make_fake_tool(const scoped_temp_dir_t& dir, const std::string& available) {
  const std::string tool = dir.file("vmkfstools");
  // The volume is the script's second argument, saved raw with printf so the test can compare it
  // byte for byte; the stderr line must not reach the caller's stderr.
  write_file(tool,
             "#!/bin/sh\n"
             "printf '%s' \"$2\" > '" +
                 dir.file("asked") +
                 "'\n"
                 "echo 'noise on stderr' >&2\n"
                 "echo 'VMFS-6.82 (Raw Major Version: 24) file system spanning 1 partitions.'\n"
                 "echo 'File system label (if any): datastore1'\n"
                 "echo 'Capacity 1000000 (1 file blocks * 1048576), " +
                 available + " (1 blocks) avail, max supported file size 1'\n");
  ::chmod(tool.c_str(), 0755);
  return tool;
}

TEST(FsVmfsFreeSpace, AnswerIsTheScriptExitStatus) {
  scoped_temp_dir_t dir;
  const std::string tool = make_fake_tool(dir, "5000");
  // Exactly 5000 bytes available for 5000 needed is enough; one byte more is not.
  EXPECT_TRUE(util::detail::fs_vmfs_has_free_space("/vmfs/volumes/ds1", 5000, tool));
  // The volume reaches the script as its second argument.
  EXPECT_EQ("/vmfs/volumes/ds1", read_file(dir.file("asked")));
  EXPECT_FALSE(util::detail::fs_vmfs_has_free_space("/vmfs/volumes/ds1", 5001, tool));
  // A tool that cannot be run gives false, not an exception.
  EXPECT_FALSE(util::detail::fs_vmfs_has_free_space("/vmfs/volumes/ds1", 1, dir.file("no-such-tool")));

  // Output lacking the expected lines gives false.
  write_file(tool, "#!/bin/sh\necho 'Capacity 10 (x), 5 (y) avail'\n");
  EXPECT_FALSE(util::detail::fs_vmfs_has_free_space("/vmfs/volumes/ds1", 1, tool));
}

TEST(FsVmfsFreeSpace, VolumeNeverReachesAShellAndNothingReachesStandardOutput) {
  scoped_temp_dir_t dir;
  const std::string tool = make_fake_tool(dir, "5000");
  const std::string marker = dir.file("marker");
  // Quotes, $(...), backticks and a semicolon, any of which would create the marker if the volume
  // went through a shell.
  const std::string volume =
      "/vmfs/volumes/\"$(touch " + marker + ")\"`touch " + marker + "`;touch " + marker;

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool answer = util::detail::fs_vmfs_has_free_space(volume, 1, tool);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(answer);
  // The volume arrived as one literal argument, unchanged.
  EXPECT_FALSE(boost::filesystem::exists(marker));
  EXPECT_EQ(volume, read_file(dir.file("asked")));
  EXPECT_EQ("", out);
  // The script's stderr line is not passed on.
  EXPECT_EQ("", err);
}

TEST(FsVmfsFreeSpace, NoPerlGivesFalse) {
  scoped_temp_dir_t dir;
  const std::string tool = make_fake_tool(dir, "5000");
  scoped_env_t keep("PATH");
  ::setenv("PATH", dir.file("empty").c_str(), 1);
  EXPECT_FALSE(util::detail::fs_vmfs_has_free_space("/vmfs/volumes/ds1", 1, tool));
}

TEST(FsRemovePath, TellsWhetherSomethingWasRemoved) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "x");
  EXPECT_TRUE(util::fs_remove_path(dir.file("file")));
  // A second removal of the same path finds nothing and returns false.
  EXPECT_FALSE(util::fs_remove_path(dir.file("file")));
  boost::filesystem::create_directory(dir.file("sub"));
  write_file(dir.file("sub/x"), "x");
  // A non-empty directory throws instead.
  EXPECT_THROW(util::fs_remove_path(dir.file("sub")), boost::filesystem::filesystem_error);
}

TEST(FsRenameObject, ReplacesTheTarget) {
  scoped_temp_dir_t dir;
  write_file(dir.file("a"), "new");
  write_file(dir.file("b"), "old");
  // The existing target is replaced, not refused.
  util::fs_rename_object(dir.file("a"), dir.file("b"));
  EXPECT_EQ("new", read_file(dir.file("b")));
  EXPECT_FALSE(boost::filesystem::exists(dir.file("a")));
}

}  // namespace
