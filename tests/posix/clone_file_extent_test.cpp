/*
 * Tests posix::clone_file_extent, which takes the target descriptor, target offset, source
 * descriptor, source offset and length in that order. One test passes a bad source descriptor and
 * checks the errno exception text. The other builds a btrfs image in a forked child's private
 * mount namespace, clones one block between two files there and compares the bytes read back. The
 * child reports any problem as a string that the parent checks.
 */
#include "posix/clone_file_extent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "exc/errno_exc.h"
#include "support/read_file.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"

namespace {

TEST(CloneFileExtent, AFailedRequestNamesOffsetsAndLengthInUnsignedDecimal) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("target")) << "x";
  const int target = ::open(dir.file("target").c_str(), O_RDWR);
  ASSERT_NE(-1, target);
  try {
    // Source -1 makes the call fail with EBADF; UINT64_MAX as the length shows that the message
    // prints it as unsigned 18446744073709551615 rather than as -1.
    posix::clone_file_extent(target, 8192, -1, 4096, UINT64_MAX);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(EBADF, e.GetErrno());
    EXPECT_EQ(posix::errno_exc_t::GetErrorText(EBADF) +
                  "\nFailed to clone file extent. Source offset: 4096, target offset: 8192, length: "
                  "18446744073709551615",
              e.what());
  }
  ::close(target);
}

const size_t kBlock = 4096;

// Clones the second block of a two-block file over the first block of another, in `folder`.
std::string clone_second_block(const std::string& folder) {
  const std::string source_path = folder + "/source";
  const std::string target_path = folder + "/target";
  const std::string source = std::string(kBlock, 'a') + std::string(kBlock, 'b');
  std::ofstream(source_path) << source;
  std::ofstream(target_path) << std::string(2 * kBlock, 'z');
  const int source_fd = ::open(source_path.c_str(), O_RDONLY);
  const int target_fd = ::open(target_path.c_str(), O_RDWR);
  std::string result;
  try {
    // Copies the source's second block (offset kBlock) over the target's first block (offset 0). A
    // nonzero answer without an exception is also reported as a failure.
    const int answer = posix::clone_file_extent(target_fd, 0, source_fd, kBlock, kBlock);
    if (answer != 0) result = "answer " + std::to_string(answer);
  } catch (const std::exception& e) {
    result = e.what();
  }
  ::close(source_fd);
  ::close(target_fd);
  // An empty string means success, so any text here is the failure reason passed up to the test.
  if (!result.empty()) return result;
  const std::string expected = std::string(kBlock, 'b') + std::string(kBlock, 'z');
  return read_file(target_path) == expected ? std::string() : std::string("the cloned range differs");
}

// Block sharing needs btrfs (or xfs with reflink). The test makes a small btrfs file system in a
// file and mounts it in a mount namespace of its own, which goes away with the child; without the
// tools or the privilege it is skipped.
TEST(CloneFileExtent, TheClonedRangeReadsBackEqual) {
  scoped_temp_dir_t dir;
  const std::string image = dir.file("btrfs.img");
  const std::string mount_point = dir.file("mnt");
  const std::string result = test_child::run_in_child([&] {
    const std::string tools = "PATH=/usr/sbin:/sbin:/usr/bin:/bin ";
    if (std::system((tools + "mkfs.btrfs --version >/dev/null 2>&1").c_str()) != 0)
      return std::string("skip");
    // The new mount namespace is made recursively private so that the loop mount below does not
    // show up outside the child.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("skip");
    }
    std::ofstream(image).close();
    // 128 << 20 gives the image a sparse length of 128 MiB (134217728 bytes).
    if (::truncate(image.c_str(), 128 << 20) != 0 || ::mkdir(mount_point.c_str(), 0700) != 0) {
      // Unlike the missing-tool and missing-privilege cases, a failure here is not a skip and
      // fails the expectation below.
      return std::string("image");
    }
    if (std::system((tools + "mkfs.btrfs -q '" + image + "' >/dev/null 2>&1").c_str()) != 0 ||
        std::system(
            (tools + "mount -o loop '" + image + "' '" + mount_point + "' >/dev/null 2>&1").c_str()) != 0) {
      return std::string("skip");
    }
    const std::string outcome = clone_second_block(mount_point);
    ::umount(mount_point.c_str());
    return outcome;
  });
  if (result == "skip") GTEST_SKIP() << "no btrfs tools, loop devices or mount privilege";
  EXPECT_EQ("", result);
}

}  // namespace
