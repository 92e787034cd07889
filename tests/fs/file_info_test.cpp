/*
 * Checks FileInfo and FileMeta against the live file system: reading a path with lstat, the
 * decimal-coded mode, ResetSecurity, and ApplyMeta and ApplySecurity writing a stored record back
 * onto a file. Each test makes its files in a scoped temporary directory. Modes are set with chmod
 * after creation so the umask cannot change them. Results are checked with lstat, so links are
 * inspected rather than followed. Error tests compare the full exception text, including the
 * "--tr:" trace lines added by each enclosing call.
 */
#include "fs/file_info.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "exc/errno_exc.h"
#include "exc/exc_base.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

namespace {

struct stat LStat(const std::string& path) {
  struct stat info;
  // A failure is recorded, but the test goes on with whatever the struct holds.
  EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
  return info;
}

void SetTimes(const std::string& path, time_t access, time_t modification) {
  // Nanoseconds are zero; AT_SYMLINK_NOFOLLOW sets a link's own times and leaves its target's
  // untouched.
  const timespec times[2] = {{access, 0}, {modification, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::string MakeFile(const scoped_temp_dir_t& dir, const std::string& name, mode_t mode) {
  const std::string path = dir.file(name);
  // Seven bytes, which the size checks below rely on.
  std::ofstream(path) << "content";
  EXPECT_EQ(0, ::chmod(path.c_str(), mode));
  return path;
}

// Metadata as a stored record would carry it: valid times, this user's ids, a mode.
FileInfo StoredRecord(uint32_t coded_mode) {
  FileInfo record;
  // Nonzero nanoseconds on two of the times let ApplyMeta's cut to microseconds show; every time
  // is nonzero, so IsValid holds.
  record.meta.creationTime = CUtcDateTime(1500000000, 0);
  record.meta.modificationTime = CUtcDateTime(1600000000, 123456789);
  record.meta.accessTime = CUtcDateTime(1550000000, 987654321);
  // The caller's own ids, so applying ownership needs no extra privilege.
  record.meta.uid.Set(::getuid());
  record.meta.gid.Set(::getgid());
  record.meta.mode.Set(coded_mode);
  return record;
}

TEST(FileMeta, ModeIsStoredAsDecimalCodedOctal) {
  struct Case {
    uint32_t bits;
    uint32_t coded;
  } cases[] = {{0755, 755}, {04755, 4755}, {0, 0}, {07777, 7777}, {0640, 640}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.coded, FileMeta::EncodeMode(c.bits)) << c.bits;
    EXPECT_EQ(c.bits, FileMeta::DecodeMode(c.coded)) << c.coded;
  }
  // Each decimal digit is read as an octal digit with no range check: 18 gives 1 * 8 + 8 = 16.
  EXPECT_EQ(16u, FileMeta::DecodeMode(18));
}

TEST(FileMeta, ResetSecurityKeepsAttributesAndTimes) {
  FileInfo record = StoredRecord(644);
  record.meta.attributes.Set(CFileAttributes(0x20));
  record.meta.xattrs.Set(PosixXattrs());
  record.meta.blob = cnt::array_t<char>(3, 'b');
  record.meta.acl = CPosixAclValue(std::string("u::rw-"), optional_text_t());
  record.meta.ResetSecurity();
  EXPECT_FALSE(record.meta.uid.valid || record.meta.gid.valid || record.meta.mode.valid ||
               record.meta.xattrs.valid);
  EXPECT_TRUE(record.meta.blob.empty());
  EXPECT_EQ(CPosixAclValue(), record.meta.acl);
  EXPECT_TRUE(record.meta.attributes.valid);
  // The record is still valid after the reset, since validity rests on the times, which stay.
  EXPECT_TRUE(record.meta.IsValid());
}

TEST(FileInfo, ReadsARegularFileAsLstatSeesIt) {
  scoped_temp_dir_t dir;
  // Setuid plus 0750, to show the special bits survive as the leading digit 4 of 4750.
  const std::string path = MakeFile(dir, "file", 04750);
  SetTimes(path, 1550000000, 1600000000);
  const FileInfo info(path, false);
  EXPECT_TRUE(info.type.valid);
  EXPECT_TRUE(info.IsRegularFile());
  EXPECT_EQ("file", info.name.value);
  EXPECT_EQ(7u, info.size.value);
  EXPECT_EQ(1u, info.linkCount.value);
  EXPECT_EQ(4750u, info.meta.mode.value);
  EXPECT_TRUE(info.meta.mode.valid);
  EXPECT_EQ(static_cast<uint64_t>(::getuid()), info.meta.uid.value);
  EXPECT_EQ(static_cast<uint64_t>(::getgid()), info.meta.gid.value);
  EXPECT_EQ(1600000000, info.meta.modificationTime.GetUnixTime());
  // Creation time is reported equal to the modification time here.
  EXPECT_EQ(1600000000, info.meta.creationTime.GetUnixTime());
  EXPECT_EQ(1550000000, info.meta.accessTime.GetUnixTime());
  EXPECT_FALSE(info.meta.attributes.valid);
  EXPECT_TRUE(info.IsValid());
  // A regular file prints as type 0; unset fields print "undefined".
  EXPECT_EQ("Name: [file], FileType: [0], Size: 7", info.ToString());
  EXPECT_EQ("Name: [undefined], FileType: [undefined], Size: undefined", FileInfo().ToString());
}

TEST(FileInfo, TellsKindsApartAndNamesByTheLastComponent) {
  scoped_temp_dir_t dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  struct Case {
    std::string path;
    FileType type;
    std::string name;
  } cases[] = {
      {dir.path(), EDirectory, dir.path().substr(dir.path().rfind('/') + 1)},
      {dir.path() + "/", EDirectory, ""},
      {fifo, EFifo, "fifo"},
      {"/dev/null", ECharacterDevice, "null"},
      {".", EDirectory, "."},
  };
  // The name is whatever follows the last slash, so a trailing slash gives an empty name and "."
  // stays ".".
  for (const Case& c : cases) {
    const FileInfo info(c.path, false);
    EXPECT_EQ(c.type, info.type.value) << c.path;
    EXPECT_EQ(c.name, info.name.value) << c.path;
    EXPECT_TRUE(info.meta.mode.valid) << c.path;
  }
}

TEST(FileInfo, ALinkIsDescribedNotFollowed) {
  scoped_temp_dir_t dir;
  const std::string target = MakeFile(dir, "target", 0644);
  const std::string link = dir.file("link");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  const FileInfo info(link, false);
  EXPECT_TRUE(info.IsSymbolicLink());
  // The link's own size, which is the length of the target path it stores.
  EXPECT_EQ(target.size(), info.size.value);
  EXPECT_EQ(1u, info.linkCount.value);
  // Mode is left not valid for a link.
  EXPECT_FALSE(info.meta.mode.valid);
}

TEST(FileInfo, MissingPathFailsWithLstatAndTheTrace) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  try {
    // The thrown errno_exc_t carries ENOENT: strerror comes first, then the lstat line, then the
    // trace.
    FileInfo info(path, true);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ENOENT, e.GetErrno());
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nlstat failed. Path: [" + path +
                  "]\n--tr:Can't get info for file [" + path + "].",
              e.what());
  }
}

TEST(FileInfo, ApplyMetaSetsModeAndTimesCutToMicroseconds) {
  scoped_temp_dir_t dir;
  const std::string path = MakeFile(dir, "file", 0644);
  StoredRecord(600).ApplyMeta(path);
  const struct stat info = LStat(path);
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_EQ(1600000000, info.st_mtim.tv_sec);
  // 123456789 ns is cut, not rounded, to 123456000.
  EXPECT_EQ(123456000, info.st_mtim.tv_nsec);
  EXPECT_EQ(1550000000, info.st_atim.tv_sec);
  EXPECT_EQ(987654000, info.st_atim.tv_nsec);
}

// A link swapped in for the file must not redirect the changes to its target.
TEST(FileInfo, ApplyMetaOnALinkLeavesTheTargetUnchanged) {
  scoped_temp_dir_t dir;
  const std::string target = MakeFile(dir, "target", 0600);
  SetTimes(target, 1400000000, 1400000000);
  // The file system may refuse user xattrs; the xattr check below runs only if this call
  // succeeded.
  const bool has_xattrs = ::setxattr(target.c_str(), "user.kept", "old", 3, 0) == 0;
  const std::string link = dir.file("link");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));

  FileInfo record = StoredRecord(777);
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("kept", cnt::array_t<char>(3, 'n')));
  record.meta.xattrs.Set(xattrs);
  // Mode 777, the stored times and a new value for "kept" would all show on the target if the link
  // were followed.
  record.ApplyMeta(link);

  const struct stat info = LStat(target);
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_EQ(1400000000, info.st_mtim.tv_sec);
  EXPECT_EQ(1400000000, info.st_atim.tv_sec);
  if (has_xattrs) {
    char value[8] = {};
    EXPECT_EQ(3, ::getxattr(target.c_str(), "user.kept", value, sizeof value));
    EXPECT_EQ("old", std::string(value));
  }
}

// On a link only the ownership changes, and it is the link's own.
TEST(FileInfo, ApplyMetaChangesOwnersOfTheFileOrOfTheLinkItself) {
  // Changing ownership to other ids needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  scoped_temp_dir_t dir;
  const std::string file = MakeFile(dir, "file", 0644);
  const std::string target = MakeFile(dir, "target", 0644);
  const std::string link = dir.file("link");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  FileInfo record = StoredRecord(600);
  record.meta.uid.Set(1);
  record.meta.gid.Set(2);
  record.ApplyMeta(file);
  record.ApplyMeta(link);
  EXPECT_EQ(1u, LStat(file).st_uid);
  EXPECT_EQ(2u, LStat(file).st_gid);
  EXPECT_EQ(1u, LStat(link).st_uid);
  EXPECT_EQ(2u, LStat(link).st_gid);
  // Owner 0 and mode 0644 are what MakeFile left when run as root.
  EXPECT_EQ(0u, LStat(target).st_uid);
  EXPECT_EQ(0644u, LStat(target).st_mode & 07777);
}

TEST(FileInfo, ApplyMetaRefusesARecordWithoutValidTimes) {
  scoped_temp_dir_t dir;
  const std::string path = MakeFile(dir, "file", 0644);
  FileInfo record = StoredRecord(600);
  // A zero modification time makes the record not valid.
  record.meta.modificationTime = CUtcDateTime(0, 0);
  EXPECT_FALSE(record.IsValid());
  try {
    record.ApplyMeta(path);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("FileMeta is not valid.\nCan't apply meta for file [" + path + "].", std::string(e.what()));
  }
  // The mode is still 0644, so the validity check runs before any change.
  EXPECT_EQ(0644u, LStat(path).st_mode & 07777);
}

TEST(FileInfo, ApplySecurityFailuresNameTheStep) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  FileInfo owner_only;
  owner_only.meta.uid.Set(::getuid());
  try {
    // Only uid is set, so the owner step is the one that fails on the missing path.
    owner_only.ApplySecurity(path);
    ADD_FAILURE() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nFailed to set owner\n--tr:Can't apply security for file [" +
                  path + "].",
              std::string(e.what()));
  }

  FileInfo mode_only;
  mode_only.meta.mode.Set(644);
  // Collects log lines, so the mode step's stat failure can be counted.
  log_lines_t log;
  try {
    mode_only.ApplySecurity(path);
    ADD_FAILURE() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(std::string(strerror(ENOENT)) +
                  "\nFailed to set permissions.\n--tr:Can't apply security for file [" + path + "].",
              std::string(e.what()));
  }
  // errno 2 is ENOENT, logged by the mode step in addition to the thrown error.
  EXPECT_EQ(1u, log.With("Failed to perform [stat] operation on the file '" + path + "', errno 2").size());
}

}  // namespace
