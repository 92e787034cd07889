/*
 * Checks PosixXattrs, an ordered list of name and byte-value items, and the CXAttrUtil calls that
 * move such lists to and from files. The in-memory tests cover lookup order, bounds and the binary
 * form: a 32-bit count, then for each item a length-prefixed name and value. The file tests use a
 * real temporary file and compare with direct getxattr calls. They show that names are stored
 * under the "user." namespace and given without it. The last test pins the whole text of each
 * failure message.
 */
#include "fs/posix_xattrs.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "base/byte_array.h"
#include "exc/errno_exc.h"
#include "exc/exc_base.h"
#include "fs/file_info.h"
#include "fs/xattr_util.h"
#include "io/mem_stream.h"
#include "support/scoped_temp_dir.h"

namespace {

typedef io::mem_stream_tt<cnt::array_t<char>> stream_t;

// Copies the characters of the text without a terminating NUL.
cnt::array_t<char> Bytes(const std::string& text) { return cnt::array_t<char>(text.begin(), text.end()); }

// Add keeps both items with the same name, in the order they were added.
PosixXattrs TwoItems() {
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("color", Bytes("red")));
  xattrs.Add(PosixXattrs::Item("color", Bytes("blue")));
  return xattrs;
}

// FindValue returns the first match and leaves its output as it was when nothing matches. At
// throws past the last index.
TEST(PosixXattrs, LookupsTakeTheFirstMatchAndLeaveTheValueWithoutOne) {
  const PosixXattrs xattrs = TwoItems();
  std::string text = "untouched";
  EXPECT_TRUE(xattrs.FindValue("color", text));
  EXPECT_EQ("red", text);
  cnt::array_t<char> bytes = Bytes("untouched");
  EXPECT_FALSE(xattrs.FindValue("colour", bytes));
  EXPECT_EQ(Bytes("untouched"), bytes);
  EXPECT_EQ(Bytes("blue"), xattrs.At(xattrs.Count() - 1).second);
  try {
    xattrs.At(xattrs.Count());
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("PosixXattrs out-of-bounds access", std::string(e.what()));
  }
}

TEST(PosixXattrs, BinaryFormIsCountThenNamesAndValues) {
  stream_t empty;
  PosixXattrs().Serialize(empty);
  // An empty list writes only its count: four zero bytes.
  EXPECT_EQ(cnt::array_t<char>(4, 0), *empty.get_buffer());

  stream_t out;
  PosixXattrs one;
  one.Add(PosixXattrs::Item("n", Bytes("vw")));
  one.Serialize(out);
  // Count 1, name length 1, 'n', value length 2, then 'v','w'.
  const cnt::array_t<char> expected = {1, 0, 0, 0, 1, 0, 0, 0, 'n', 2, 0, 0, 0, 'v', 'w'};
  EXPECT_EQ(expected, *out.get_buffer());

  stream_t round;
  TwoItems().Serialize(round);
  stream_t in(round.get_buffer());
  // Starting from a non-empty list shows that DeSerialize replaces the items rather than appending
  // to them.
  PosixXattrs back = one;
  back.DeSerialize(in);
  EXPECT_EQ(TwoItems(), back);
}

TEST(PosixXattrs, ShortValueFailsLikeAnyOtherField) {
  // The value claims 5 bytes but only 1 follows.
  const cnt::array_t<char> bytes = {1, 0, 0, 0, 1, 0, 0, 0, 'n', 5, 0, 0, 0, 'v'};
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes));
  PosixXattrs xattrs;
  try {
    xattrs.DeSerialize(in);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        "Failed to retrieve value from the binary stream: received less bytes (1) than expected (5).\n"
        "--tr:Failed to deserialize xattrs.",
        std::string(e.what()));
  }
}

// File tests need user extended attributes, which tmpfs may lack.
class PosixXattrsOnFile : public ::testing::Test {
 protected:
  // Probes with a throwaway attribute. ENOTSUP skips the test and any other error fails it. The
  // probe is removed so that listings see only what each test sets.
  void SetUp() override {
    path_ = dir_.file("file");
    std::ofstream(path_) << "content";
    if (::setxattr(path_.c_str(), "user.probe", "x", 1, 0) != 0) {
      if (errno == ENOTSUP) GTEST_SKIP() << "no user extended attributes on " << dir_.path();
      FAIL() << strerror(errno);
    }
    ::removexattr(path_.c_str(), "user.probe");
  }

  std::string SystemValue(const std::string& system_name) {
    char buffer[1024];
    const ssize_t length = ::getxattr(path_.c_str(), system_name.c_str(), buffer, sizeof buffer);
    return length < 0 ? "<none>" : std::string(buffer, static_cast<size_t>(length));
  }

  scoped_temp_dir_t dir_;
  std::string path_;
};

// Writing 10, then 300, then 10 bytes checks that a shorter value replaces a longer one without
// keeping its tail. The 300 bytes cycle through every char value.
TEST_F(PosixXattrsOnFile, ValuesRoundTripExactlyAndAShorterOneLeavesNoTail) {
  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_NE(-1, fd);
  const cnt::array_t<char> ten(10, 'a');
  cnt::array_t<char> long_value(300);
  for (size_t i = 0; i < long_value.size(); ++i) long_value[i] = static_cast<char>(i);
  for (const cnt::array_t<char>& value : {ten, long_value, ten}) {
    CXAttrUtil::SetXattr(fd, "blob", value, false);
    EXPECT_EQ(value, CXAttrUtil::GetXattr(fd, "blob", false));
  }
  // An empty value is stored and reads back as empty.
  CXAttrUtil::SetXattr(fd, "empty", cnt::array_t<char>(), false);
  EXPECT_TRUE(CXAttrUtil::GetXattr(fd, "empty", false).empty());
  // The same attribute, seen directly, carries the "user." prefix that CXAttrUtil adds.
  EXPECT_EQ(std::string(10, 'a'), SystemValue("user.blob"));
  ::close(fd);
}

TEST_F(PosixXattrsOnFile, ListsOnlyUserAttributesWithoutThePrefix) {
  ASSERT_EQ(0, ::setxattr(path_.c_str(), "user.first", "1", 1, 0));
  ASSERT_EQ(0, ::setxattr(path_.c_str(), "user.second", "22", 2, 0));
  const PosixXattrs listed = CXAttrUtil::ListXattrs(path_, false);
  ASSERT_EQ(2u, listed.Count());
  std::string value;
  EXPECT_TRUE(listed.FindValue("first", value));
  EXPECT_EQ("1", value);
  EXPECT_TRUE(listed.FindValue("second", value));
  EXPECT_EQ("22", value);

  // FileInfo fills meta.xattrs only when its second argument is true. Otherwise valid stays false.
  const FileInfo info(path_, true);
  EXPECT_TRUE(info.meta.xattrs.valid);
  EXPECT_EQ(listed, info.meta.xattrs.value);
  EXPECT_FALSE(FileInfo(path_, false).meta.xattrs.valid);
}

TEST_F(PosixXattrsOnFile, ApplyWritesEveryItemUnderTheUserNamespace) {
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("a", Bytes("one")));
  xattrs.Add(PosixXattrs::Item("b", Bytes("two")));
  xattrs.Apply(path_);
  EXPECT_EQ("one", SystemValue("user.a"));
  EXPECT_EQ("two", SystemValue("user.b"));
  EXPECT_EQ("<none>", SystemValue("a"));
  // An empty list applies without an error.
  PosixXattrs().Apply(path_);
}

// Apply opens the path with O_NOFOLLOW, so a symbolic link fails with ELOOP and its target gets no
// attribute.
TEST_F(PosixXattrsOnFile, ApplyRefusesASymbolicLink) {
  const std::string link = dir_.file("link");
  ASSERT_EQ(0, ::symlink(path_.c_str(), link.c_str()));
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("a", Bytes("one")));
  try {
    xattrs.Apply(link);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ELOOP, e.GetErrno());
  }
  EXPECT_EQ("<none>", SystemValue("user.a"));
}

TEST_F(PosixXattrsOnFile, ReadingAMissingAttributeFails) {
  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_NE(-1, fd);
  try {
    CXAttrUtil::GetXattr(fd, "missing", false);
    // ADD_FAILURE rather than FAIL, so close still runs.
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(std::string(strerror(ENODATA)) + "\nFailed to open file attributes tree", e.what());
  }
  ::close(fd);
}

// Each case pairs a call with its full message: the errno text, the step that failed, and any
// "--tr:" context lines.
TEST(CXAttrUtil, FailuresNameTheStepAndTheValues) {
  scoped_temp_dir_t dir;
  const std::string missing = dir.file("missing");
  struct Case {
    std::function<void()> call;
    std::string expected;
  } cases[] = {
      {[&] { CXAttrUtil::SetXattr(-1, "n", Bytes("v"), true); },
       std::string(strerror(EBADF)) + "\nCan't apply xattr [n].\n--tr:CXAttrUtil: Failed to set value of "
                                      "xattr [n] for [fd:-1] (follow link: "
                                      "[true]."},
      {[&] { CXAttrUtil::GetXattr(-1, "n", false); },
       std::string(strerror(EBADF)) + "\nFailed to read attribute: n"},
      {[&] { CXAttrUtil::ListXattrs(missing, false); },
       std::string(strerror(ENOENT)) + "\nFailed to open file: " + missing +
           "\n--tr:CXAttrUtil: Failed to list xattrs of [" + missing + "] (follow link: [false]."},
      {[&] { PosixXattrs().Apply(missing); },
       std::string(strerror(ENOENT)) + "\nFailed to open file descriptor. File: " + missing +
           ", Flags: " + std::to_string(O_RDONLY | O_NOFOLLOW) +
           ", Mode: 0.\n--tr:Failed to apply xattrs to file [" + missing + "]."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from the
      // test.
      ADD_FAILURE() << c.expected;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.expected, std::string(e.what()));
    }
  }
}

}  // namespace
