/*
 * Exercises CPathUtils against real temporary directories. It covers text helpers, directory
 * creation under different umasks, type and link queries, copying, renaming, deletion, ownership,
 * root mapping and listing. Small helpers read and write whole files, give the names of the
 * effective user and group, and switch the working directory for one scope. Failures are checked
 * through the full exception text. That text chains the system error with one "--tr:" line per
 * wrapping call, innermost first, so a change in wording or in the order of steps shows up here.
 */
#include "fs/path_utils.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "fs/disk_and_tmpfs.h"
#include "logging/log_file.h"
#include "logging/process_log.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

// The effective user's own name, so ChownByNames can be called without needing privileges.
std::string posix_user_name() { return ::getpwuid(::geteuid())->pw_name; }

std::string posix_group_name() { return ::getgrgid(::getegid())->gr_name; }

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the content is written and
// closed before the next line reads it.
void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Runs the scope in another working directory, and goes back before the directory can be removed:
// the tests after it in the same program would otherwise work in a directory that no longer exists.
class scoped_cwd_t {
 public:
  // The old directory is saved before chdir. If chdir fails, the constructor throws, the object
  // never exists, and no restore is attempted.
  explicit scoped_cwd_t(const std::string& directory) : m_old(CPathUtils::GetCurrentDirectory()) {
    if (::chdir(directory.c_str()) != 0) throw std::runtime_error("cannot change to " + directory);
  }
  ~scoped_cwd_t() {
    // A destructor must not throw, so a failed return is reported as a test failure instead.
    if (::chdir(m_old.c_str()) != 0) ADD_FAILURE() << "cannot change back to " << m_old;
  }
  // Copying is disabled so that only one object restores the directory.
  scoped_cwd_t(const scoped_cwd_t&) = delete;
  scoped_cwd_t& operator=(const scoped_cwd_t&) = delete;

 private:
  std::string m_old;
};

TEST(CPathUtilsGetParentPath, Table) {
  struct Case {
    const char* path;
    const char* parent;
    const char* parent_or_empty;
  };
  // Only a trailing slash is cut from "/a/b/", and "a//b" keeps one slash. With true, the "." of
  // "a" and the "/" of "/a" become empty.
  const Case cases[] = {
      {"a", ".", ""}, {"/a", "/", ""}, {"/a/b/", "/a/b", "/a/b"}, {"/a/b", "/a", "/a"}, {"a//b", "a/", "a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parent, CPathUtils::GetParentPath(c.path, false)) << c.path;
    EXPECT_EQ(c.parent_or_empty, CPathUtils::GetParentPath(c.path, true)) << c.path;
  }
}

// Under umask 022 the group-write bit would normally be cleared. Every created level, not just the
// leaf, must still get exactly 02775, setgid included.
TEST(CPathUtilsCreateDirectory, ParentsGetExactlyTheModeWhateverTheMask) {
  scoped_temp_dir_t dir;
  scoped_umask_t mask(022);
  CPathUtils::CreateDirectory(dir.file("a/b/c"), true, 02775);
  for (const char* path : {"a", "a/b", "a/b/c"}) EXPECT_EQ(02775u, mode_of(dir.file(path))) << path;

  // The overload with the list uses mode 0755 even under umask 077. It records only the
  // directories it made, outermost first, so the existing "a" is left out.
  scoped_umask_t strict(077);
  std::vector<std::string> created;
  CPathUtils::CreateDirectory(dir.file("a/x/y"), true, created);
  EXPECT_EQ((std::vector<std::string>{dir.file("a/x"), dir.file("a/x/y")}), created);
  EXPECT_EQ(0755u, mode_of(dir.file("a/x/y")));
}

TEST(CPathUtilsCreateDirectory, WarnsOncePerCallAboutModesOthersMayWrite) {
  scoped_temp_dir_t dir;
  // The global log's receiver is swapped for a memory one and restored before any check. Later
  // tests then log to the previous receiver again, even if an expectation fails.
  const boost::shared_ptr<logging::log_t> log = logging::log_t::instance();
  const auto previous = log->get_receiver();
  const boost::shared_ptr<logging_test::memory_receiver_t> receiver(new logging_test::memory_receiver_t());
  log->set_receiver(receiver);
  CPathUtils::CreateDirectory(dir.file("a/b/c"), true, 0777);
  CPathUtils::CreateDirectory(dir.file("d"), true, 0775);
  log->set_receiver(previous);
  int count = 0;
  for (const std::string& record : receiver->records) {
    // Only records containing exactly this warning line are counted; records from both calls are
    // counted together.
    if (record.find("| Create directory with permission allow to write for other.\n") != std::string::npos)
      ++count;
  }
  // a/b/c, a/b, a and the existing parent of a with parents, then a, a/b and a/b/c without.
  EXPECT_EQ(7, count);
  EXPECT_EQ(0777u, mode_of(dir.file("a/b/c")));
}

TEST(CPathUtilsCreateDirectory, AnythingExistingIsLeftAlone) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("file")) << "x";
  ::chmod(dir.file("file").c_str(), 0600);
  ::mkdir(dir.file("existing").c_str(), 0711);
  ::chmod(dir.file("existing").c_str(), 0711);
  // The path is a regular file, yet creating it with parents returns without error and leaves its
  // mode alone.
  CPathUtils::CreateDirectory(dir.file("file"), true, 02775);
  CPathUtils::CreateDirectory(dir.file("existing"), false, 0700);
  EXPECT_EQ(0600u, mode_of(dir.file("file")));
  EXPECT_EQ(0711u, mode_of(dir.file("existing")));
}

// Creating below a regular file fails on the existence check with ENOTDIR. The mode is printed in
// octal without a leading zero: 02775 becomes "2775".
TEST(CPathUtilsCreateDirectory, FailuresNameTheStepAndTheCall) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("file")) << "x";
  const std::string below = dir.file("file/sub/leaf");
  try {
    CPathUtils::CreateDirectory(below, true, 02775);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string expected = "Not a directory\n--tr:CPathUtils: Failed to check whether [" + below +
                                 "] exists.\n--tr:CPathUtils: Failed to create directory (path = [" + below +
                                 "], parents = [true], mode = [2775]).";
    EXPECT_EQ(expected, e.what());
  }
  try {
    // With only a path, the message shows the defaults: parents false and mode 755.
    CPathUtils::CreateDirectory("");
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ(
        "Path is not set.\n--tr:CPathUtils: Failed to create directory (path = [], parents = [false], "
        "mode = [755]).",
        e.what());
  }
}

TEST(CPathUtilsText, CombineSkipsOneLeadingSeparatorOrDotSlash) {
  struct Case {
    const char* first;
    const char* second;
    const char* combined;
  };
  // Only one leading "/" or "./" of the second part is skipped, so "//b" keeps a slash and "../x"
  // is kept whole. An empty first part returns the second unchanged, and "/", "./" or "" add
  // nothing to "a".
  const Case cases[] = {
      {"", "./a", "./a"}, {"a", "./b", "a/b"},  {"a/", "/b", "a/b"}, {"a", ".", "a/."},       {"a", "/", "a"},
      {"a", "./", "a"},   {"a", "//b", "a//b"}, {"a", "", "a"},      {"a", "../x", "a/../x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.combined, CPathUtils::Combine(c.first, c.second)) << c.first << " + " << c.second;
    // The cases are ASCII, so widening byte by byte gives the same text for Append, which must
    // agree with Combine.
    std::wstring wide(c.first, c.first + std::char_traits<char>::length(c.first));
    CPathUtils::Append(wide, std::wstring(c.second, c.second + std::char_traits<char>::length(c.second)));
    EXPECT_EQ(std::wstring(c.combined, c.combined + std::char_traits<char>::length(c.combined)), wide);
  }
}

TEST(CPathUtilsText, SplittingAndNaming) {
  // A leading slash gives an empty first element, a doubled slash an empty middle one, and a
  // trailing slash adds none.
  EXPECT_EQ((std::vector<std::string>{"", "a", "", "b"}), CPathUtils::SplitPath("/a//b/"));
  EXPECT_EQ((std::vector<std::string>{""}), CPathUtils::SplitPath("/"));
  EXPECT_EQ((std::vector<std::string>{"a"}), CPathUtils::SplitPath("a/"));
  // A trailing slash leaves an empty file name, and a bare name is its own file name.
  EXPECT_EQ("", CPathUtils::GetFileName("a/b/"));
  EXPECT_EQ("name", CPathUtils::GetFileName("name"));
  EXPECT_EQ(std::make_pair(std::string("/a"), std::string("b")), CPathUtils::SplitDirAndName("/a/b"));
  EXPECT_EQ(std::make_pair(std::string(), std::string("b")), CPathUtils::SplitDirAndName("b"));
  std::string path;
  // An empty path gets a single "/", and a path already ending in "/" is left as it is.
  CPathUtils::AppendSeparator(path);
  EXPECT_EQ("/", path);
  path = "/x/";
  CPathUtils::AppendSeparator(path);
  EXPECT_EQ("/x/", path);
  EXPECT_TRUE(CPathUtils::IsRelativePath("./x"));
  EXPECT_TRUE(CPathUtils::IsRelativePath("x"));
  EXPECT_FALSE(CPathUtils::IsRelativePath("/x"));
  // Empty input throws for both SplitPath and IsRelativePath instead of returning a value.
  EXPECT_EQ("Path is empty.\n--tr:CPathUtils: Failed to split path [].",
            what_of([] { CPathUtils::SplitPath(""); }));
  EXPECT_EQ("Path is empty.\n--tr:CPathUtils: Failed to check path [] relativity.",
            what_of([] { CPathUtils::IsRelativePath(""); }));
}

TEST(CPathUtilsQueries, LinksAreNeverFollowedByTheTypeQueries) {
  scoped_temp_dir_t dir;
  ::mkdir(dir.file("real").c_str(), 0755);
  ASSERT_EQ(0, ::symlink(dir.file("real").c_str(), dir.file("link").c_str()));
  ASSERT_EQ(0, ::symlink("missing", dir.file("dangling").c_str()));
  write_file(dir.file("file"), "x");
  EXPECT_TRUE(CPathUtils::IsDirectory(dir.file("real")));
  // The type queries use lstat, so a link to a directory is a link, not a directory, and a
  // dangling link still exists.
  EXPECT_FALSE(CPathUtils::IsDirectory(dir.file("link")));
  EXPECT_TRUE(CPathUtils::IsSymbolicLink(dir.file("link")));
  EXPECT_TRUE(CPathUtils::IsRegularFile(dir.file("file")));
  EXPECT_TRUE(CPathUtils::Exists(dir.file("dangling")));
  EXPECT_FALSE(CPathUtils::Exists(dir.file("missing")));
  const std::string below = dir.file("file/x");
  // A path running through a regular file throws ENOTDIR instead of reporting that it does not
  // exist.
  EXPECT_EQ("Not a directory\n--tr:CPathUtils: Failed to check whether [" + below + "] exists.",
            what_of([&] { CPathUtils::Exists(below); }));
  EXPECT_EQ("Path is not set.\n--tr:CPathUtils: Failed to check whether [] exists.",
            what_of([] { CPathUtils::Exists(""); }));
  const std::string missing = dir.file("missing");
  // GetType throws for a missing path, with the lstat error wrapped twice.
  EXPECT_EQ("No such file or directory\nlstat failed. Path: [" + missing +
                "]\n--tr:Can't get info for file [" + missing +
                "].\n--tr:CPathUtils: Failed to get type of [" + missing + "].",
            what_of([&] { CPathUtils::GetType(missing); }));
  // A link alone resolves to its target.
  EXPECT_EQ(dir.file("real"), CPathUtils::GetRealPath(dir.file("link")));
  EXPECT_TRUE(CPathUtils::IsDirectoryEmpty(dir.file("real")));
  write_file(dir.file("real/x"), "");
  // Only a link itself is resolved, not a path through a linked directory.
  EXPECT_EQ(dir.file("link/x"), CPathUtils::GetRealPath(dir.file("link/x")));
  // The temporary directory holds entries by now, so it is not empty.
  EXPECT_FALSE(CPathUtils::IsDirectoryEmpty(dir.path()));
}

TEST(CPathUtilsQueries, ReadLinkResolvesEachPrefixOnce) {
  scoped_temp_dir_t dir;
  const std::string data = dir.file("data");
  ::mkdir(data.c_str(), 0755);
  ::mkdir(dir.file("data/y").c_str(), 0755);
  ::mkdir(dir.file("plain").c_str(), 0755);
  ::mkdir(dir.file("plain/c").c_str(), 0755);
  ASSERT_EQ(0, ::symlink(data.c_str(), dir.file("x").c_str()));
  ASSERT_EQ(0, ::symlink("c", dir.file("plain/b").c_str()));
  ASSERT_EQ(0, ::symlink("../x", dir.file("plain/up").c_str()));
  write_file(dir.file("file"), "x");

  // The prefix "x" is a link with an absolute target, so x/y becomes data/y.
  EXPECT_EQ(data + "/y", CPathUtils::ReadLinkRecursive(dir.file("x/y")));
  // A relative link target such as "c" is taken from the link's own directory, giving plain/c.
  EXPECT_EQ(dir.file("plain/c"), CPathUtils::ReadLinkRecursive(dir.file("plain/b")));
  // ReadLink on something that is not a link returns the path as given, and on a link returns the
  // stored target text unresolved.
  EXPECT_EQ(dir.file("file"), CPathUtils::ReadLink(dir.file("file")));
  EXPECT_EQ("../x", CPathUtils::ReadLink(dir.file("plain/up")));

  // Relative paths stay relative.
  const scoped_cwd_t cwd(dir.path());
  EXPECT_EQ("plain/c", CPathUtils::ReadLinkRecursive("plain/b"));
  // The working directory now equals the temporary directory. scoped_cwd_t returns to the old one
  // when the test ends.
  EXPECT_EQ(dir.path(), CPathUtils::GetCurrentDirectory());

  const std::string missing = dir.file("nothing/y");
  const std::string failure = what_of([&] { CPathUtils::ReadLinkRecursive(missing); });
  // The error names the first component that could not be read. The outer line follows after a
  // plain newline without "--tr:", so only substrings are checked.
  EXPECT_NE(std::string::npos,
            failure.find("CPathUtils: Failed to read link [" + dir.file("nothing") + "]."));
  EXPECT_NE(std::string::npos,
            failure.find("\nCPathUtils: Failed to read link [" + missing + "] recursive."));
}

TEST(CPathUtilsQueries, FindCommandFullPathTakesTheFirstDirectoryThatHoldsIt) {
  scoped_temp_dir_t dir;
  ::mkdir(dir.file("one").c_str(), 0755);
  ::mkdir(dir.file("two").c_str(), 0755);
  write_file(dir.file("one/tool"), "");
  write_file(dir.file("two/tool"), "");
  write_file(dir.file("two/other"), "");
  // The missing "none/" is passed over, and the first directory that holds the command wins, so
  // "tool" comes from "one" and "other" from "two".
  const std::vector<std::string> dirs = {dir.file("none/"), dir.file("one/"), dir.file("two/")};
  EXPECT_EQ(dir.file("one/tool"), CPathUtils::FindCommandFullPath("tool", dirs));
  EXPECT_EQ(dir.file("two/other"), CPathUtils::FindCommandFullPath("other", dirs));
  EXPECT_EQ("Failed to find command [ls] full path.",
            what_of([] { CPathUtils::FindCommandFullPath("ls", {}); }));
  // Without a list, a default search is used; the test expects ls to be found in /usr/bin.
  EXPECT_EQ("/usr/bin/ls", CPathUtils::FindCommandFullPath("ls"));
}

TEST(CPathUtilsFiles, CopyFileRefusesAnExistingTargetUnlessOverwriting) {
  scoped_temp_dir_t dir;
  const std::string source = dir.file("source");
  const std::string target = dir.file("target");
  write_file(source, "new");
  write_file(target, "old");
  EXPECT_EQ("Target path already exist.\n--tr:CPathUtils: Failed to copy file from [" + source + "] to [" +
                target + "].",
            what_of([&] { CPathUtils::CopyFile(source, target, false, false); }));
  EXPECT_EQ("old", content_of(target));
  CPathUtils::CopyFile(source, target, true, false);
  EXPECT_EQ("new", content_of(target));

  scoped_umask_t mask(077);
  // The last argument creates missing parents, which get 0755 even under umask 077.
  CPathUtils::CopyFile(source, dir.file("p/q/copy"), false, true);
  EXPECT_EQ("new", content_of(dir.file("p/q/copy")));
  EXPECT_EQ(0755u, mode_of(dir.file("p")));
  EXPECT_EQ(0755u, mode_of(dir.file("p/q")));
  EXPECT_EQ("Source path is directory.\n--tr:CPathUtils: Failed to copy file from [" + dir.file("p") +
                "] to [" + dir.file("z") + "].",
            what_of([&] { CPathUtils::CopyFile(dir.file("p"), dir.file("z"), true, false); }));
}

// Where CPathUtils looks before the copy (it sees a dangling link as there) and what it adds to the
// copy's error.
TEST(CPathUtilsFiles, CopyFileOverwriteReplacesALinkAndNamesTheCallersPaths) {
  scoped_temp_dir_t dir;
  const std::string source = dir.file("source");
  const std::string dangling = dir.file("dangling");
  write_file(source, "new");
  // The link path comes first and the target second; "missing" does not exist, so the link
  // dangles.
  CPathUtils::CreateSymbolicLink(dangling, dir.file("missing"));
  EXPECT_EQ("Target path already exist.\n--tr:CPathUtils: Failed to copy file from [" + source + "] to [" +
                dangling + "].",
            what_of([&] { CPathUtils::CopyFile(source, dangling, false, false); }));
  // Overwrite replaces the link itself with a regular file rather than writing through it, so
  // "missing" is still absent afterwards.
  CPathUtils::CopyFile(source, dangling, true, false);
  EXPECT_TRUE(CPathUtils::IsRegularFile(dangling));
  EXPECT_EQ("new", content_of(dangling));
  EXPECT_FALSE(CPathUtils::Exists(dir.file("missing")));

  const std::string directory = dir.file("directory");
  CPathUtils::CreateDirectory(directory);
  EXPECT_EQ("Failed to replace the target: Is a directory: \"" + source + "\", \"" + directory +
                "\"\n--tr:CPathUtils: Failed to copy file from [" + source + "] to [" + directory + "].",
            what_of([&] { CPathUtils::CopyFile(source, directory, true, false); }));
  EXPECT_TRUE(CPathUtils::IsDirectoryEmpty(directory));
  // Only source, the former link and the directory remain.
  EXPECT_EQ(3u, CPathUtils::ListFiles(dir.path(), false).size());
}

// The kernel's copy refuses a pair of files on two file systems.
TEST(CPathUtilsFiles, CopiesBetweenFileSystems) {
  const disk_and_tmpfs_t places;
  // The test is skipped unless a disk directory and a tmpfs directory on separate file systems are
  // available.
  if (!places.why_not_apart().empty()) GTEST_SKIP() << places.why_not_apart();
  CPathUtils::CreateDirectory(places.disk() + "/tree/sub", true);
  write_file(places.disk() + "/tree/sub/file", "inner");
  // The third argument is overwrite and the fourth is recursion, as the later CopyDirectory cases
  // show.
  CPathUtils::CopyDirectory(places.disk() + "/tree", places.tmpfs() + "/tree", false, true);
  EXPECT_EQ("inner", content_of(places.tmpfs() + "/tree/sub/file"));

  write_file(places.disk() + "/back", "old");
  // The copy works in the other direction too, overwriting an existing file on disk.
  CPathUtils::CopyFile(places.tmpfs() + "/tree/sub/file", places.disk() + "/back", true, false);
  EXPECT_EQ("inner", content_of(places.disk() + "/back"));
}

TEST(CPathUtilsFiles, RenameDeleteAndLinks) {
  scoped_temp_dir_t dir;
  const std::string from = dir.file("from");
  const std::string to = dir.file("to");
  EXPECT_EQ(
      "Source path is not exist.\nCPathUtils: Failed to rename file from [" + from + "] to [" + to + "].",
      what_of([&] { CPathUtils::Rename(from, to); }));
  // Renaming a path to itself returns without error, even though "from" does not exist.
  CPathUtils::Rename(from, from);
  write_file(from, "a");
  write_file(to, "b");
  EXPECT_EQ(
      "Target path currently exist.\nCPathUtils: Failed to rename file from [" + from + "] to [" + to + "].",
      what_of([&] { CPathUtils::Rename(from, to); }));
  CPathUtils::Delete(to, false);
  CPathUtils::Rename(from, to);
  EXPECT_EQ("a", content_of(to));

  // Deleting a missing path is not an error, with or without recursion.
  CPathUtils::Delete(dir.file("missing"), false);
  CPathUtils::Delete(dir.file("missing"), true);
  CPathUtils::CreateDirectory(dir.file("tree/sub"), true);
  // A recursive delete removes a whole tree.
  CPathUtils::Delete(dir.file("tree"), true);
  EXPECT_FALSE(CPathUtils::Exists(dir.file("tree")));

  // The relative target is stored as given, not resolved.
  CPathUtils::CreateSymbolicLink(dir.file("sym"), "to");
  EXPECT_EQ("to", CPathUtils::ReadLink(dir.file("sym")));
  CPathUtils::CreateHardLink(dir.file("hard"), to);
  EXPECT_EQ("a", content_of(dir.file("hard")));
  EXPECT_EQ("File exists\n--tr:CPathUtils: Failed to create hard link [" + dir.file("hard") +
                "] with target [" + to + "].",
            what_of([&] { CPathUtils::CreateHardLink(dir.file("hard"), to); }));
  EXPECT_EQ("Link target path is empty.\n--tr:CPathUtils: Failed to create symbolic link [x] with target [].",
            what_of([] { CPathUtils::CreateSymbolicLink("x", ""); }));
}

TEST(CPathUtilsFiles, OwnershipByNamesLooksTheGroupUpFirst) {
  scoped_temp_dir_t dir;
  const std::string file = dir.file("file");
  write_file(file, "x");
  EXPECT_EQ(
      "No group found with name: [oskel-no-such-group]\n--tr:Unable to create CGroupInfo for group name: "
      "[oskel-no-such-group].\n--tr:CPathUtils: Failed to change owner on [oskel-no-such-user] and group on "
      "[oskel-no-such-group] for file [" +
          file + "].",
      what_of([&] { CPathUtils::ChownByNames(file, "oskel-no-such-user", "oskel-no-such-group"); }));
  EXPECT_EQ(
      "User name is empty.\n--tr:CPathUtils: Failed to change owner on [] and group on [root] for file [" +
          file + "].",
      what_of([&] { CPathUtils::ChownByNames(file, "", "root"); }));
  // Changing to the caller's own user and group needs no privileges.
  CPathUtils::ChownByNames(file, posix_user_name(), posix_group_name());
  CPathUtils::Chmod(file, 0640);
  EXPECT_EQ(0640u, mode_of(file));
  const std::string missing = dir.file("missing");
  EXPECT_EQ("No such file or directory\nFailed to change owner for directory: " + missing +
                ".\n--tr:CPathUtils: Failed to change owner UID on [0] and GID on [0] for file [" + missing +
                "].",
            what_of([&] { CPathUtils::Chown(missing, 0, 0); }));
}

TEST(CPathUtilsFiles, MapToTargetPathIgnoresCaseInTheRoot) {
  // The source root is compared ignoring case, so "/src/x" maps under "/Src". The root itself maps
  // to the target root.
  EXPECT_EQ("/dst/x", CPathUtils::MapToTargetPath("/Src", "/dst", "/src/x"));
  EXPECT_EQ("/dst", CPathUtils::MapToTargetPath("/Src", "/dst", "/Src"));
  EXPECT_EQ("Unexpected src entry path: [/other/x]. Src root path: [/Src]; Tgt root path: [/dst].",
            what_of([] { CPathUtils::MapToTargetPath("/Src", "/dst", "/other/x"); }));
}

TEST(CPathUtilsFiles, ListFilesIsBreadthFirstAndDoesNotWalkLinks) {
  scoped_temp_dir_t dir;
  CPathUtils::CreateDirectory(dir.file("top/sub/deep"), true);
  write_file(dir.file("top/a"), "");
  write_file(dir.file("top/b"), "");
  write_file(dir.file("top/sub/c"), "");
  ASSERT_EQ(0, ::symlink(dir.file("top/sub").c_str(), dir.file("top/link").c_str()));

  std::vector<std::string> flat = CPathUtils::ListFiles(dir.file("top"), false);
  // The order of entries is not fixed, so the list is sorted before comparing.
  std::sort(flat.begin(), flat.end());
  EXPECT_EQ((std::vector<std::string>{dir.file("top/a"), dir.file("top/b"), dir.file("top/link"),
                                      dir.file("top/sub")}),
            flat);

  const std::vector<std::string> all = CPathUtils::ListFiles(dir.file("top"), true);
  // Breadth-first order: the four top entries come first, then the two entries of sub. The link to
  // sub is listed but not walked, which keeps the total at six.
  ASSERT_EQ(6u, all.size());
  std::vector<std::string> first(all.begin(), all.begin() + 4);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(flat, first);
  std::vector<std::string> second(all.begin() + 4, all.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ((std::vector<std::string>{dir.file("top/sub/c"), dir.file("top/sub/deep")}), second);

  log_lines_t log;
  // A missing directory yields an empty list and one log line instead of an exception.
  EXPECT_TRUE(CPathUtils::ListFiles(dir.file("missing"), true).empty());
  EXPECT_EQ(1u, log.With("CPathUtils: Failed to enumerate directory: [" + dir.file("missing") + "].").size());
}

TEST(CPathUtilsFiles, CopyDirectoryKeepsLinksAsLinks) {
  scoped_temp_dir_t dir;
  CPathUtils::CreateDirectory(dir.file("outside"));
  write_file(dir.file("outside/secret"), "secret");
  CPathUtils::CreateDirectory(dir.file("src/sub"), true);
  write_file(dir.file("src/file"), "top");
  write_file(dir.file("src/sub/inner"), "inner");
  ASSERT_EQ(0, ::symlink(dir.file("outside").c_str(), dir.file("src/out").c_str()));
  // A link to the parent directory would loop forever if it were followed while copying.
  ASSERT_EQ(0, ::symlink("..", dir.file("src/sub/cycle").c_str()));

  CPathUtils::CopyDirectory(dir.file("src"), dir.file("dst"), false, true);
  EXPECT_EQ("top", content_of(dir.file("dst/file")));
  EXPECT_EQ("inner", content_of(dir.file("dst/sub/inner")));
  EXPECT_TRUE(CPathUtils::IsSymbolicLink(dir.file("dst/out")));
  // Copied links keep their exact target text, so dst/out still points outside the tree.
  EXPECT_EQ(dir.file("outside"), CPathUtils::ReadLink(dir.file("dst/out")));
  EXPECT_TRUE(CPathUtils::IsSymbolicLink(dir.file("dst/sub/cycle")));
  EXPECT_EQ("..", CPathUtils::ReadLink(dir.file("dst/sub/cycle")));
  // Nothing from outside the tree became a file of the copy.
  std::vector<std::string> copied = CPathUtils::ListFiles(dir.file("dst"), true);
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ((std::vector<std::string>{dir.file("dst/file"), dir.file("dst/out"), dir.file("dst/sub"),
                                      dir.file("dst/sub/cycle"), dir.file("dst/sub/inner")}),
            copied);

  EXPECT_EQ("Target path already exist.\n--tr:CPathUtils: Failed to copy directory from [" + dir.file("src") +
                "] to [" + dir.file("dst") + "].",
            what_of([&] { CPathUtils::CopyDirectory(dir.file("src"), dir.file("dst"), false, true); }));

  // Without recursion, only the top level is copied: sub is created but left empty.
  CPathUtils::CopyDirectory(dir.file("src"), dir.file("flat"), false, false);
  EXPECT_EQ("top", content_of(dir.file("flat/file")));
  EXPECT_TRUE(CPathUtils::IsDirectory(dir.file("flat/sub")));
  EXPECT_TRUE(CPathUtils::IsDirectoryEmpty(dir.file("flat/sub")));
}

TEST(CPathUtilsCreateDirectory, ParentsAreCreatedOutermostFirst) {
  scoped_temp_dir_t dir;
  scoped_umask_t mask(022);
  // Every level gets exactly 0775 under umask 022.
  CPathUtils::CreateDirectory(dir.file("a/b/c"), true, 0775);
  for (const char* path : {"a", "a/b", "a/b/c"}) EXPECT_EQ(0775u, mode_of(dir.file(path))) << path;
  std::vector<std::string> created;
  CPathUtils::CreateDirectory(dir.file("x/y/z"), true, created);
  // The list holds only new directories, outermost first.
  EXPECT_EQ((std::vector<std::string>{dir.file("x"), dir.file("x/y"), dir.file("x/y/z")}), created);
}

}  // namespace
