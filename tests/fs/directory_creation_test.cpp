/*
 * Tests util::fs_create_directories, fs_create_directory and fs_create_parent_directory against
 * real temporary directories. fs_create_directories creates each prefix of the path that ends at a
 * separator, so the text after the last separator is left alone. fs_create_directory also creates
 * the last element, and fs_create_parent_directory only the elements above the last slash. The
 * helpers list a directory's entries in sorted order and move the working directory for a scope,
 * so relative paths land in the temporary directory. Failures arrive as posix::errno_exc_t, whose
 * text is the strerror line followed by a line naming the path.
 */
#include "fs/directory_creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "fs/fs_objects.h"
#include "support/scoped_temp_dir.h"

namespace bfs = boost::filesystem;

namespace {

// Sorting makes the comparisons independent of the order in which the iterator returns entries.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (bfs::directory_iterator it(directory), end; it != end; ++it)
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Moves the process working directory for its lifetime and restores the previous one on
// destruction, so relative paths in a test resolve inside the temporary directory.
class scoped_cwd_t {
 public:
  explicit scoped_cwd_t(const std::string& directory) : old_(bfs::current_path()) {
    bfs::current_path(directory);
  }
  ~scoped_cwd_t() { bfs::current_path(old_); }

 private:
  bfs::path old_;
};

TEST(FsCreateDirectories, TextAfterTheLastSeparatorIsNeverCreated) {
  scoped_temp_dir_t dir;
  // Only "app" is created; "id.txt" follows the last '/', so it is made neither as a file nor as a
  // directory.
  util::fs_create_directories(dir.file("app/id.txt"));
  EXPECT_EQ(std::vector<std::string>{"app"}, entries(dir.path()));
  EXPECT_TRUE(entries(dir.file("app")).empty());
}

TEST(FsCreateDirectories, CreatesEveryMissingLevel) {
  scoped_temp_dir_t dir;
  bfs::create_directories(dir.file("var"));
  // The wide overload gets a path ending in a separator, so "data" is a prefix and is created. The
  // existing "var" must be accepted.
  util::fs_create_directories(std::wstring(bfs::path(dir.file("var/app/data/")).wstring()));
  EXPECT_TRUE(bfs::is_directory(dir.file("var/app/data")));
  // A second call where every level already exists must not throw.
  EXPECT_NO_THROW(util::fs_create_directories(dir.file("var/app/data/")));

  // Repeated separators give extra prefixes that meet EEXIST.
  util::fs_create_directories(dir.file("a//b/"));
  EXPECT_TRUE(bfs::is_directory(dir.file("a/b")));
}

TEST(FsCreateDirectories, RelativePathsAndPathsWithoutSeparator) {
  scoped_temp_dir_t dir;
  scoped_cwd_t cwd(dir.path());
  // A name with no separator has no prefix to create, so nothing appears.
  util::fs_create_directories("abc");
  EXPECT_TRUE(entries(dir.path()).empty());
  util::fs_create_directories("a/b/");
  EXPECT_TRUE(bfs::is_directory(dir.file("a/b")));
}

TEST(FsCreateDirectories, BelowRegularFileFailsAndCreatesNothing) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("f")) << "x";
  const std::string path = dir.file("f/x/y/");
  try {
    // Looking up "f/x" fails with ENOTDIR because "f" is a regular file. The throw comes before
    // any directory is made, so "f" stays the only entry.
    util::fs_create_directories(path);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ENOTDIR, e.GetErrno());
    EXPECT_EQ(std::string(strerror(ENOTDIR)) + "\nFailed to get file system object info: '" + path + "'",
              e.what());
  }
  EXPECT_EQ(std::vector<std::string>{"f"}, entries(dir.path()));
}

TEST(FsCreateDirectories, MkdirFailureNamesThePrefixAndKeepsWhatWasCreated) {
  scoped_temp_dir_t dir;
  bfs::create_directories(dir.file("locked"));
  try {
    // Setting the immutable flag can fail without enough privileges; the test is then skipped
    // rather than failed.
    util::fs_set_immutable(dir.file("locked"), true);
  } catch (const posix::errno_exc_t& e) {
    GTEST_SKIP() << e.what();
  }
  std::string message;
  int error = 0;
  try {
    util::fs_create_directories(dir.file("locked/a/b/"));
  } catch (const posix::errno_exc_t& e) {
    message = e.what();
    error = e.GetErrno();
  }
  // The flag is cleared before the checks so the scoped temporary directory can be removed.
  util::fs_set_immutable(dir.file("locked"), false);
  EXPECT_EQ(EPERM, error);
  // The message names the first prefix that could not be made, "locked/a/", not the full path.
  EXPECT_EQ(std::string(strerror(EPERM)) + "\nFailed to create directory '" + dir.file("locked/a/") + "'",
            message);
}

// Network and long-path names are plain relative names here, so the prefixes the worker creates show
// up as entries of the working directory.
TEST(FsCreateDirectories, RootSkippingStartsAfterServerAndShare) {
  struct Case {
    std::wstring path;
    bool skip_roots;
    std::vector<std::string> created;
  };
  // Each case lists the entries the call leaves in the working directory. With skip_roots the
  // prefixes up to the server name are not made, so the share prefix is the first entry; without
  // it every prefix from a single backslash on is made. In the long-path forms the drive prefix is
  // skipped too, and a path that stops at the server name creates nothing.
  const Case cases[] = {
      {L"\\\\srv\\share\\dir\\", true, {"\\\\srv\\share\\", "\\\\srv\\share\\dir\\"}},
      {L"\\\\srv\\share\\dir\\",
       false,
       {"\\", "\\\\", "\\\\srv\\", "\\\\srv\\share\\", "\\\\srv\\share\\dir\\"}},
      {L"\\\\?\\UNC\\srv\\share\\x\\", true, {"\\\\?\\UNC\\srv\\share\\", "\\\\?\\UNC\\srv\\share\\x\\"}},
      {L"\\\\?\\C:\\x\\", true, {"\\\\?\\C:\\x\\"}},
      {L"\\\\?\\UNC\\srv", true, {}},
      {L"\\\\srv", true, {}},
  };
  for (const Case& c : cases) {
    scoped_temp_dir_t dir;
    scoped_cwd_t cwd(dir.path());
    // Both backslash and slash are passed as separators, so the backslash-joined names split into
    // prefixes.
    util::fs_create_directories(c.path, c.skip_roots, L"\\/");
    std::vector<std::string> expected = c.created;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, entries(dir.path())) << bfs::path(c.path).string() << " skip roots " << c.skip_roots;
  }
}

TEST(FsCreateDirectory, CreatesTheLastElementToo) {
  scoped_temp_dir_t dir;
  // Unlike fs_create_directories, this also creates the element after the last separator, "data",
  // together with the missing "x" above it.
  util::fs_create_directory(dir.file("x/data"));
  EXPECT_TRUE(bfs::is_directory(dir.file("x/data")));
  util::fs_create_directory(std::wstring(bfs::path(dir.file("y/")).wstring()));
  EXPECT_TRUE(bfs::is_directory(dir.file("y")));
  // A trailing backslash ends the path as it is: the last element keeps it in its name.
  util::fs_create_directory(dir.file("z\\"));
  EXPECT_TRUE(bfs::is_directory(dir.file("z\\")));

  try {
    // An empty path is rejected with an exception rather than ignored.
    util::fs_create_directory("");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ("Empty path specified for create directory procedure", e.what());
  }
}

TEST(FsCreateParentDirectory, CreatesTheDirectoriesAboveTheLastSlash) {
  scoped_temp_dir_t dir;
  // Only the directories above the last slash are made; "file" itself is not created.
  util::fs_create_parent_directory(dir.file("p/q/file"));
  EXPECT_TRUE(bfs::is_directory(dir.file("p/q")));
  EXPECT_FALSE(bfs::exists(dir.file("p/q/file")));
  // For "/file" the only parent is the root, which exists, so the call does not throw.
  EXPECT_NO_THROW(util::fs_create_parent_directory(std::wstring(L"/file")));
  EXPECT_THROW(util::fs_create_parent_directory(std::string("/x\xff/y")), std::exception);
}

}  // namespace
