/*
 * Checks the serialized form of posix_file_security, how it reads a path's owner, group and mode,
 * and how it applies them back to a path. The record is a three-byte tag followed by owner, group
 * and mode, each widened to eight bytes in host order. Record builds that layout on its own so the
 * tests can compare whole buffers. Failure tests match the full what() text, in which each layer
 * appends a line, so the line order follows the calls that failed. Tests that give a file away or
 * switch user need root and skip otherwise.
 */
#include "posix/posix_file_security.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "exc/errno_exc.h"
#include "exc/exc_base.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

// Builds the expected 27-byte record: 3 tag bytes plus 3 × 8 bytes copied raw from the int64_t and
// uint64_t values, so the byte order is the host's, as serialize writes it.
std::vector<char> Record(int64_t owner, int64_t group, uint64_t mode) {
  std::vector<char> bytes = {'N', 'I', 'X'};
  const char* parts[] = {reinterpret_cast<const char*>(&owner), reinterpret_cast<const char*>(&group),
                         reinterpret_cast<const char*>(&mode)};
  for (const char* part : parts) bytes.insert(bytes.end(), part, part + 8);
  return bytes;
}

// Uses lstat, so on a link it reads the link itself; masking with 07777 keeps the permission,
// setuid, setgid and sticky bits and drops the file type.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::lstat(path.c_str(), &info));
  return info.st_mode & 07777;
}

TEST(PosixFileSecurity, SerialisesTagThenThreeHostOrderWords) {
  // The buffer starts non-empty, yet the expected value has no "old" prefix, so serialize replaces
  // the contents rather than appending to them.
  std::vector<char> out = {'o', 'l', 'd'};
  const posix::posix_file_security security(0, 3, 0755);
  security.serialize(out);
  // 0755 octal is 493 decimal; 27 is the 3-byte tag plus three 8-byte words.
  EXPECT_EQ(Record(0, 3, 493), out);
  EXPECT_EQ(27u, security.serialized_size());
}

TEST(PosixFileSecurity, HighUserIdIsSignExtendedAndReadBack) {
  // 0x80000001 as an int is negative, so widening to int64_t fills the upper four bytes with ones;
  // the round trip must narrow it back to the same int.
  const int owner = static_cast<int>(0x80000001u);
  std::vector<char> bytes;
  posix::posix_file_security(owner, 7, 04755).serialize(bytes);
  EXPECT_EQ(Record(static_cast<int64_t>(owner), 7, 04755), bytes);
  const auto back = posix::posix_file_security::deserialize(bytes);
  EXPECT_EQ(owner, back->get_owner());
  EXPECT_EQ(7, back->get_group());
  EXPECT_EQ(04755u, back->get_mode());
}

TEST(PosixFileSecurity, RefusesWrongSizeAndHeader) {
  struct Case {
    std::vector<char> bytes;
    std::string expected;
  } cases[] = {
      {std::vector<char>(26, 'N'), "Invalid security buffer size: 26 != 27"},
      {std::vector<char>(28, 'N'), "Invalid security buffer size: 28 != 27"},
      {[] {
         // Right size with the tag overwritten, to reach the header check; the message shows the
         // three bytes in hex.
         std::vector<char> bytes = Record(1, 2, 3);
         bytes[0] = 'A';
         bytes[1] = 'B';
         bytes[2] = 'C';
         return bytes;
       }(),
       "Invalid security buffer data, header: 41 42 43."},
  };
  for (const Case& c : cases) {
    try {
      posix::posix_file_security::deserialize(c.bytes);
      // Reached only when deserialize accepted the bytes; the expected text names the case.
      ADD_FAILURE() << c.expected;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.expected + "\n--tr:posix_file_security failed to deserialize.", std::string(e.what()));
    }
  }
}

TEST(PosixFileSecurity, ReadingAMissingPathNamesItTwice) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  try {
    posix::posix_file_security::get_file_security(path);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ENOENT, e.GetErrno());
    // The path appears twice: in the stat64 line and in the trace line appended by
    // get_file_security.
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nstat64(" + path +
                  ") has failed.\n--tr:posix_file_security failed to get file security, path: " + path,
              e.what());
  }
}

TEST(PosixFileSecurity, ReadsAndAppliesOwnerGroupAndMode) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("file");
  std::ofstream(path) << "x";
  // chmod sets the mode regardless of the umask in force when the file was created.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  const auto security = posix::posix_file_security::get_file_security(path);
  EXPECT_EQ(static_cast<int>(::getuid()), security->get_owner());
  EXPECT_EQ(0640u, security->get_mode());

  // Owner and group are the caller's own, so the apply succeeds without root and only the mode
  // change is observable.
  posix::posix_file_security(static_cast<int>(::getuid()), static_cast<int>(::getgid()), 0604)
      .apply_file_security(path);
  EXPECT_EQ(0604u, ModeOf(path));
}

// A link in place of the file must not carry the mode change to whatever it points at.
TEST(PosixFileSecurity, ApplyingToALinkLeavesItsTargetAlone) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("target");
  const std::string link = dir.file("link");
  std::ofstream(target) << "x";
  ASSERT_EQ(0, ::chmod(target.c_str(), 0600));
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  // 0777 would widen the target's 0600 if the mode change followed the link.
  posix::posix_file_security(static_cast<int>(::getuid()), static_cast<int>(::getgid()), 0777)
      .apply_file_security(link);
  EXPECT_EQ(0600u, ModeOf(target));
}

TEST(PosixFileSecurity, ApplyingToAMissingPathAddsTheTrace) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  try {
    // The chown line comes first, so chown is the first step of apply_file_security and its
    // failure ends the apply.
    posix::posix_file_security(0, 0, 0644).apply_file_security(path);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nchown(" + path +
                  ") has failed.\n--tr:posix_file_security failed to apply security for file: " + path + ".",
              e.what());
  }
}

// Owner and group go to the link itself; the file it names keeps owner, group and mode.
TEST(PosixFileSecurity, ThroughALinkOnlyTheLinksOwnerChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  scoped_temp_dir_t dir;
  const std::string target = dir.file("target");
  const std::string link = dir.file("link");
  std::ofstream(target) << "x";
  ASSERT_EQ(0, ::chown(target.c_str(), 0, 0));
  ASSERT_EQ(0, ::chmod(target.c_str(), 0600));
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));

  // 04777 would show on the target if the mode followed the link; checking the link with lstat and
  // the target with stat keeps the two apart.
  posix::posix_file_security(4242, 4343, 04777).apply_file_security(link);

  struct stat info;
  ASSERT_EQ(0, ::lstat(link.c_str(), &info));
  EXPECT_EQ(4242u, info.st_uid);
  EXPECT_EQ(4343u, info.st_gid);
  ASSERT_EQ(0, ::stat(target.c_str(), &info));
  EXPECT_EQ(0u, info.st_uid);
  EXPECT_EQ(0u, info.st_gid);
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

// A user may change the mode of their own file but not give it away: the failed chown stops the
// apply before the mode is touched.
TEST(PosixFileSecurity, AFailedOwnerChangeLeavesTheModeAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  scoped_temp_dir_t dir;
  const std::string path = dir.file("file");
  std::ofstream(path) << "x";
  // The file belongs to uid 65534, so that user may chmod it, but chown to 0 is refused with
  // EPERM.
  ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
  // Runs in a child because dropping from root to another uid cannot be undone; the child returns
  // the exception text as its result.
  const std::string result = test_child::run_in_child([&] {
    // Group ids are changed first, since after the uid drop the process could no longer change
    // them.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
      return std::string("could not become 65534");
    }
    return what_of([&] { posix::posix_file_security(0, 0, 0644).apply_file_security(path); });
  });
  EXPECT_EQ(std::string(strerror(EPERM)) + "\nchown(" + path +
                ") has failed.\n--tr:posix_file_security failed to apply security for file: " + path + ".",
            result);
  // 0600 stays because the failed chown ended the apply before any chmod.
  EXPECT_EQ(0600u, ModeOf(path));
}

}  // namespace
