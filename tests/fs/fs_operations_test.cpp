/*
 * Tests the util filesystem helpers (existence checks, file removal, rename, copy, recursive
 * directory removal, emptiness checks and listing files by extension) against real files in a
 * scoped temporary directory. Small local helpers write files, list a directory's sorted entry
 * names, convert paths to wide form, and, for one scope, switch the working directory or install a
 * policy that refuses paths containing "forbidden". Many tests call a helper with both narrow and
 * wide paths so both overloads are held to the same results. Tests that need the immutable flag, a
 * second file system or mount rights skip themselves when the host cannot give them.
 */
#include "fs/fs_operations.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "fs/disk_and_tmpfs.h"
#include "fs/fs_objects.h"
#include "options/common_lib_ctx.h"
#include "support/file_mode.h"
#include "support/read_file.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace bfs = boost::filesystem;

namespace {

// The temporary stream creates or truncates the file; a failed open is not reported here and only
// shows up when a later read or assertion finds the file missing.
void write_file(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

// Returns bare file names, hidden ones included, for the directory's immediate entries only.
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (bfs::directory_iterator it(directory), end; it != end; ++it)
    names.push_back(it->path().filename().string());
  // Sorting makes comparisons with literal vectors independent of the order the directory iterator
  // yields.
  std::sort(names.begin(), names.end());
  return names;
}

// Routes a path through boost so the same case can be run through the helpers' wide-string
// overloads.
std::wstring wide(const std::string& path) { return bfs::path(path).wstring(); }

// Runs the scope in another working directory.
class scoped_cwd_t {
 public:
  // Must be declared after the temporary directory it enters, so that destruction order restores
  // the old directory before that one is deleted.
  explicit scoped_cwd_t(const std::string& directory) : old_(bfs::current_path()) {
    bfs::current_path(directory);
  }
  ~scoped_cwd_t() { bfs::current_path(old_); }

 private:
  bfs::path old_;
};

// Refuses every path that contains "forbidden" while installed.
class refusing_permissions_t : public security::IFilesAccessPermissions {
 public:
  // The match is a substring of the whole UTF-8 path, so a directory named forbidden also blocks
  // every path beneath it; tests compare the exact "Access denied: [path]" text.
  void CheckAccess(const util::str_t& path) override {
    if (path.get_utf8().find("forbidden") != std::string::npos) {
      throw exc::runtime_exc_t("Access denied: [%1]", path.get_utf8());
    }
  }
};

class scoped_refusal_t {
 public:
  scoped_refusal_t() {
    // Replaces the policy in the process-wide context, so every helper called in this scope sees
    // the refusal.
    CCommonLibCtx::Instance()->SetFilesAccessPermissions(boost::make_shared<refusing_permissions_t>());
  }
  // Puts back the unrestricted policy, not whatever policy was active before construction.
  ~scoped_refusal_t() {
    CCommonLibCtx::Instance()->SetFilesAccessPermissions(
        boost::make_shared<security::CUnrestrictedFilesAccessPermissions>());
  }
};

// A tree holding a link to a directory outside it, as both removals must meet it.
struct tree_with_outside_link_t {
  // Members initialise in declaration order, so the temporary directory exists before tree and
  // outside are built from it.
  scoped_temp_dir_t dir;
  std::string tree = dir.file("tree");
  std::string outside = dir.file("outside");

  // Builds tree/sub/file, tree/sub/link pointing at the outside directory and tree/file-link
  // pointing at outside/keep.txt; a removal that followed either link would delete keep.txt.
  tree_with_outside_link_t() {
    bfs::create_directories(tree + "/sub");
    bfs::create_directories(outside);
    write_file(outside + "/keep.txt", "keep");
    write_file(tree + "/sub/file", "x");
    bfs::create_symlink(outside, tree + "/sub/link");
    bfs::create_symlink(outside + "/keep.txt", tree + "/file-link");
  }
};

// Empty text, a dangling link (its target is checked) and a path under a regular file all give
// false rather than an exception.
TEST(FsPathExists, NotFoundCases) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "x");
  bfs::create_symlink(dir.file("missing"), dir.file("dangling"));
  EXPECT_TRUE(util::fs_path_exists(dir.file("file")));
  EXPECT_TRUE(util::fs_path_exists(wide(dir.path())));
  EXPECT_FALSE(util::fs_path_exists(std::string()));
  EXPECT_FALSE(util::fs_path_exists(dir.file("dangling")));
  EXPECT_FALSE(util::fs_path_exists(dir.file("file") + "/x"));
}

// "/hosts" gives false although "/" exists: the text before its last slash is empty, and "hosts"
// has no slash at all.
TEST(FsParentExists, TestsTheTextBeforeTheLastSlash) {
  scoped_temp_dir_t dir;
  EXPECT_TRUE(util::fs_parent_exists(dir.file("anything")));
  EXPECT_TRUE(util::fs_parent_exists(wide(dir.file("anything"))));
  EXPECT_FALSE(util::fs_parent_exists(dir.file("missing/x")));
  EXPECT_FALSE(util::fs_parent_exists("hosts"));
  EXPECT_FALSE(util::fs_parent_exists("/hosts"));
}

// Removing a link removes only the link, a missing path is no error, and a non-empty directory
// raises boost's filesystem_error.
TEST(FsRemoveFile, FilesLinksAndEmptyDirectories) {
  scoped_temp_dir_t dir;
  write_file(dir.file("target"), "t");
  bfs::create_symlink(dir.file("target"), dir.file("link"));
  util::fs_remove_file(dir.file("link"));
  // symlink_status does not follow the link, so a leftover link counts as existing even though its
  // target is still there.
  EXPECT_FALSE(bfs::exists(bfs::symlink_status(dir.file("link"))));
  EXPECT_EQ("t", read_file(dir.file("target")));

  EXPECT_NO_THROW(util::fs_remove_file(dir.file("missing")));
  util::fs_remove_file(wide(dir.file("target")));
  EXPECT_FALSE(bfs::exists(dir.file("target")));

  bfs::create_directories(dir.file("full"));
  write_file(dir.file("full/x"), "x");
  EXPECT_THROW(util::fs_remove_file(dir.file("full")), bfs::filesystem_error);
}

TEST(FsFileRename, ReplacesAnExistingTarget) {
  scoped_temp_dir_t dir;
  write_file(dir.file("a"), "new");
  write_file(dir.file("b"), "old");
  util::fs_file_rename(dir.file("a"), dir.file("b"));
  EXPECT_EQ("new", read_file(dir.file("b")));
  // Only "b" remains, so the source name is gone rather than copied.
  EXPECT_EQ(std::vector<std::string>{"b"}, entries(dir.path()));
}

TEST(FsFileRename, RefusedTargetChangesNothing) {
  scoped_temp_dir_t dir;
  write_file(dir.file("a"), "a");
  // Installed after the source is written, so only the rename's own access check meets the
  // refusal.
  scoped_refusal_t refusal;
  EXPECT_EQ("Access denied: [" + dir.file("forbidden") + "]",
            what_of([&] { util::fs_file_rename(dir.file("a"), dir.file("forbidden")); }));
  // Neither a moved source nor a created target: the check runs before anything changes.
  EXPECT_EQ(std::vector<std::string>{"a"}, entries(dir.path()));
}

TEST(FsCopyFile, WithoutOverwriteAnExistingTargetStays) {
  scoped_temp_dir_t dir;
  write_file(dir.file("source"), "source");
  write_file(dir.file("target"), "target");
  EXPECT_EQ("Destination file already exists",
            what_of([&] { util::fs_copy_file(dir.file("source"), dir.file("target"), false); }));
  EXPECT_EQ("target", read_file(dir.file("target")));
}

// Every permission bit goes over, those the creation mask would cut and the set-id and sticky ones,
// to a new target and over an old one.
TEST(FsCopyFile, CopiesBytesAndEveryPermissionBit) {
  scoped_temp_dir_t dir;
  const std::string source = dir.file("source");
  // The explicit length keeps the embedded NUL and the bytes after it, so a copy that stopped at a
  // NUL would fail.
  const std::string bytes("bytes\0more", 10);
  write_file(source, bytes);
  scoped_umask_t mask(022);
  // 0666 loses group and other write under mask 022 if the copy only passes the mode to create;
  // the others carry set-uid, set-gid and sticky bits.
  const mode_t modes[] = {0640, 0666, 04755, 02755, 06711, 01777};
  for (const mode_t mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
    ASSERT_EQ(0, ::chmod(source.c_str(), mode));
    const std::string fresh = dir.file("new");
    util::fs_copy_file(source, fresh, false);
    EXPECT_EQ(bytes, read_file(fresh));
    EXPECT_EQ(mode, mode_of(fresh));

    const std::string old = dir.file("target");
    // The old target is longer than the source and has another mode, so an overwrite must truncate
    // it and replace its bits.
    write_file(old, "old target, longer than the source");
    ASSERT_EQ(0, ::chmod(old.c_str(), 0604));
    util::fs_copy_file(wide(source), wide(old), true);
    EXPECT_EQ(bytes, read_file(old));
    EXPECT_EQ(mode, mode_of(old));
    // Exactly these three names remain, so neither copy leaves a temporary beside its target.
    EXPECT_EQ((std::vector<std::string>{"new", "source", "target"}), entries(dir.path()));
    // Without this the next pass's non-overwriting copy to "new" would fail on the existing file.
    bfs::remove(fresh);
  }
}

// The copy's temporary fits wherever the target does: a name of the longest length a name may have,
// and a short name at the end of a path of the longest length a path may have.
TEST(FsCopyFile, OverwritesATargetOfTheLongestNameOrPath) {
  scoped_temp_dir_t dir;
  write_file(dir.file("source"), "new");
  std::string deep = dir.path();
  // Leaves room for "/t" so the second target is PATH_MAX - 1 characters; with PATH_MAX 4096,
  // folder_size is 4093 and the target 4095.
  const size_t folder_size = PATH_MAX - 1 - 2;
  while (folder_size - deep.size() > 256) deep += "/" + std::string(200, 'd');
  // The loop stopped with at most 256 characters left, so this last component is at most 255 long
  // and fills deep to exactly folder_size.
  deep += "/" + std::string(folder_size - deep.size() - 1, 'e');
  bfs::create_directories(deep);
  bfs::create_directories(dir.file("a"));
  // The first name is NAME_MAX long and the second path PATH_MAX - 1 long, so any temporary longer
  // than its target would not fit.
  const std::string targets[] = {dir.file("a/" + std::string(NAME_MAX, 'n')), deep + "/t"};
  ASSERT_EQ(size_t(PATH_MAX - 1), targets[1].size());
  for (const std::string& target : targets) {
    SCOPED_TRACE(target.size());
    write_file(target, "old");
    ASSERT_EQ("old", read_file(target));
    util::fs_copy_file(dir.file("source"), target, true);
    EXPECT_EQ("new", read_file(target));
    // The parent holds only the target afterwards, so no temporary survives a successful
    // overwrite.
    EXPECT_EQ(std::vector<std::string>{bfs::path(target).filename().string()},
              entries(bfs::path(target).parent_path().string()));
  }
}

// A link at the target is replaced, never written through: a dangling one, whose target the copy
// would otherwise create, and one to a file outside, which would otherwise change.
TEST(FsCopyFile, OverwritingReplacesALinkAtTheTarget) {
  scoped_temp_dir_t dir;
  write_file(dir.file("source"), "new");
  write_file(dir.file("outside"), "outside");
  bfs::create_symlink(dir.file("missing"), dir.file("dangling"));
  bfs::create_symlink(dir.file("outside"), dir.file("link"));
  // Without overwriting, a dangling link stands in the way as anything else does.
  EXPECT_EQ("Failed to create the copy: File exists: \"" + dir.file("source") + "\", \"" +
                dir.file("dangling") + "\"",
            what_of([&] { util::fs_copy_file(dir.file("source"), dir.file("dangling"), false); }));
  // Each name is copied into a std::string, so dir.file receives a string in both passes.
  for (const std::string name : {"dangling", "link"}) {
    SCOPED_TRACE(name);
    util::fs_copy_file(dir.file("source"), dir.file(name), true);
    EXPECT_FALSE(bfs::is_symlink(bfs::symlink_status(dir.file(name))));
    EXPECT_EQ("new", read_file(dir.file(name)));
  }
  // The linked file keeps its content and no "missing" file appears in the listing, so neither
  // link was written through.
  EXPECT_EQ("outside", read_file(dir.file("outside")));
  EXPECT_EQ((std::vector<std::string>{"dangling", "link", "outside", "source"}), entries(dir.path()));
}

TEST(FsCopyFile, FailedOverwriteKeepsTheOldTargetAndLeavesNoTemporary) {
  scoped_temp_dir_t dir;
  write_file(dir.file("target"), "old");
  // A directory cannot be read as a file.
  bfs::create_directories(dir.file("source-dir"));
  // Any exception will do here; what matters is the state left behind.
  EXPECT_THROW(util::fs_copy_file(dir.file("source-dir"), dir.file("target"), true), std::exception);
  EXPECT_EQ("old", read_file(dir.file("target")));
  // Only the two prepared names remain, so the failed attempt removed whatever it had created.
  EXPECT_EQ((std::vector<std::string>{"source-dir", "target"}), entries(dir.path()));

  // The copy succeeds but cannot replace a directory, empty or not: the copy made so far goes again,
  // and the error names the paths the caller gave.
  write_file(dir.file("source"), "new");
  bfs::create_directories(dir.file("empty"));
  bfs::create_directories(dir.file("full"));
  write_file(dir.file("full/x"), "x");
  for (const std::string name : {"empty", "full"}) {
    EXPECT_EQ("Failed to replace the target: Is a directory: \"" + dir.file("source") + "\", \"" +
                  dir.file(name) + "\"",
              what_of([&] { util::fs_copy_file(dir.file("source"), dir.file(name), true); }));
  }
  // Both directories keep their contents after the failed replacement.
  EXPECT_EQ(std::vector<std::string>{}, entries(dir.file("empty")));
  EXPECT_EQ(std::vector<std::string>{"x"}, entries(dir.file("full")));
  EXPECT_EQ((std::vector<std::string>{"empty", "full", "source", "source-dir", "target"}),
            entries(dir.path()));
}

// Bytes that vary; the sizes below are larger than one read of the plain copy.
std::string sample(size_t size) {
  std::string bytes(size, '\0');
  // Each byte depends on its position, so a dropped, repeated or reordered block of the copy
  // changes the result.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
  return bytes;
}

// The kernel's copy refuses a pair of files on two file systems.
TEST(FsCopyFile, CopiesBetweenFileSystems) {
  const disk_and_tmpfs_t places;
  // disk_and_tmpfs_t gives one directory on disk and one on a tmpfs; a non-empty reason means they
  // could not be set up apart.
  if (!places.why_not_apart().empty()) GTEST_SKIP() << places.why_not_apart();
  // The odd size is not a multiple of any power-of-two buffer, so the last read is always partial.
  const std::string content = sample(300001);
  struct Case {
    std::string from;
    std::string to;
    bool overwrite;
  };
  const Case cases[] = {{places.disk(), places.tmpfs(), false},
                        {places.tmpfs(), places.disk(), false},
                        {places.disk(), places.tmpfs(), true},
                        {places.tmpfs(), places.disk(), true}};
  // A numbered subdirectory per case keeps earlier targets out of later cases and lets entries(to)
  // see only this case's files.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " to " + c.to + (c.overwrite ? " over an old target" : ""));
    const std::string from = c.from + "/" + std::to_string(number);
    // The increment sits only here, so from and to share the same number within a case.
    const std::string to = c.to + "/" + std::to_string(number++);
    bfs::create_directories(from);
    bfs::create_directories(to);
    write_file(from + "/source", content);
    ASSERT_EQ(0, ::chmod((from + "/source").c_str(), 0640));
    if (c.overwrite) write_file(to + "/target", "old");

    util::fs_copy_file(from + "/source", to + "/target", c.overwrite);
    EXPECT_EQ(content, read_file(to + "/target"));
    EXPECT_EQ(bfs::perms(0640), bfs::status(to + "/target").permissions());
    // Only "target" remains in the destination, so the cross-file-system path leaves no temporary
    // either.
    EXPECT_EQ(std::vector<std::string>{"target"}, entries(to));
  }
}

// A tmpfs of 64 KiB, mounted in a mount namespace of the child's own, fills up during the copy: from
// another file system the plain copy's write fails, from the same one the kernel's copy. A new
// target goes again, an old one stays as it was, and no temporary is left.
TEST(FsCopyFile, AFailedCopyLeavesNoNewTargetAndKeepsAnOldOne) {
  // The lambda runs via run_in_child, and only its returned string reaches the test: "skip: " plus
  // a reason, or the collected mismatches, empty when all cases pass.
  scoped_temp_dir_t dir;
  const std::string full = dir.file("full");
  bfs::create_directories(full);
  const std::string result = test_child::run_in_child([&] {
    // The mount namespace keeps the tmpfs away from the rest of the system, and making every mount
    // private first stops it propagating back.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return std::string("skip: cannot mount a tmpfs (") + std::strerror(errno) + "): needs CAP_SYS_ADMIN";
    }
    // 256 KiB from outside cannot fit at all; 40 KiB already inside leaves too little room in 64
    // KiB for a second 40 KiB copy.
    write_file(dir.file("outside"), sample(256 << 10));
    write_file(full + "/inside", sample(40 << 10));
    write_file(full + "/old", "old");
    struct Case {
      std::string source;
      std::string target;
      bool overwrite;
      std::string step;
    };
    // Each case expects the step that failed, ENOSPC's text and the source and target as passed.
    const Case cases[] = {{dir.file("outside"), full + "/new", false, "Failed to write the copy"},
                          {dir.file("outside"), full + "/old", true, "Failed to write the copy"},
                          {full + "/inside", full + "/new", false, "Failed to copy the contents"},
                          {full + "/inside", full + "/old", true, "Failed to copy the contents"}};
    std::string failures;
    for (const Case& c : cases) {
      const std::string expected =
          c.step + ": No space left on device: \"" + c.source + "\", \"" + c.target + "\"";
      const std::string what = what_of([&] { util::fs_copy_file(c.source, c.target, c.overwrite); });
      if (what != expected) failures += "expected [" + expected + "], got [" + what + "]\n";
      // After every case, whether new or overwriting, the mount must hold just "inside" and an
      // unchanged "old".
      if (entries(full) != std::vector<std::string>{"inside", "old"} || read_file(full + "/old") != "old")
        failures += "after a copy to " + c.target + " the mount holds something else\n";
    }
    ::umount2(full.c_str(), MNT_DETACH);
    return failures;
  });
  // rfind at position 0 tests for the prefix; substr(6) drops "skip: " and keeps the reason.
  if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.substr(6);
  EXPECT_EQ("", result);
}

// Both removal entry points must delete the links themselves and leave outside/keep.txt alone.
TEST(FsRemoveDirectory, LinksInsideTheTreeAreNotFollowed) {
  tree_with_outside_link_t fixture;
  util::fs_remove_directory(fixture.tree);
  EXPECT_FALSE(bfs::exists(bfs::symlink_status(fixture.tree)));
  EXPECT_EQ("keep", read_file(fixture.outside + "/keep.txt"));

  tree_with_outside_link_t quiet;
  util::fs_try_remove_directory(quiet.tree, false, false);
  EXPECT_FALSE(bfs::exists(bfs::symlink_status(quiet.tree)));
  EXPECT_EQ("keep", read_file(quiet.outside + "/keep.txt"));
}

// fs_remove_directory reports absolute, quoted paths; the relative "x" is named under the working
// directory set below.
TEST(FsRemoveDirectory, ErrorsNameTheQuotedAbsolutePath) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "x");
  EXPECT_EQ("[\"" + dir.file("file") + "\"] is not a directory",
            what_of([&] { util::fs_remove_directory(dir.file("file")); }));
  scoped_cwd_t cwd(dir.path());
  EXPECT_EQ("Path [\"" + dir.file("x") + "\"] not found", what_of([] { util::fs_remove_directory("x"); }));
  // The input a"&b comes out as a&"&&b: inside the quotes each '"' becomes &" and each '&' becomes
  // &&.
  EXPECT_EQ("Path [\"" + dir.path() + "/a&\"&&b\"] not found",
            what_of([] { util::fs_remove_directory(util::str_t(std::string("a\"&b"))); }));
}

// Returns false when setting the flag throws an errno exception; callers then skip, since the flag
// is not available everywhere.
bool make_immutable(const std::string& path) {
  try {
    util::fs_set_immutable(path, true);
    return true;
  } catch (const posix::errno_exc_t&) {
    return false;
  }
}

// The expected message begins with boost's own text for the failed removal of the stuck file,
// captured below, then one "Failed to remove" line per level from the file up to tree/sub.
TEST(FsRemoveDirectory, FailureDeepInTheTreeNamesEveryLevel) {
  scoped_temp_dir_t dir;
  const std::string stuck = dir.file("tree/sub/stuck");
  bfs::create_directories(dir.file("tree/sub"));
  write_file(stuck, "x");
  if (!make_immutable(stuck)) GTEST_SKIP() << "no immutable flag here";
  std::string library_error;
  try {
    bfs::remove(stuck);
  } catch (const bfs::filesystem_error& e) {
    library_error = e.what();
  }
  const std::string message = what_of([&] { util::fs_remove_directory(dir.file("tree")); });
  // The flag is cleared before the assertion and before the temporary directory is deleted, which
  // would otherwise fail on the stuck file.
  util::fs_set_immutable(stuck, false);
  EXPECT_EQ(
      library_error + "\nFailed to remove [" + stuck + "]\nFailed to remove [" + dir.file("tree/sub") + "]",
      message);
}

// With the root kept, hidden files and nested directories go but the tree directory itself stays,
// now empty.
TEST(FsTryRemoveDirectory, KeepRootAndSkippedFailures) {
  scoped_temp_dir_t dir;
  bfs::create_directories(dir.file("tree/sub/deeper"));
  write_file(dir.file("tree/.hidden"), "x");
  write_file(dir.file("tree/sub/deeper/f"), "x");
  util::fs_try_remove_directory(wide(dir.file("tree")), true, false);
  EXPECT_TRUE(bfs::is_directory(dir.file("tree")));
  EXPECT_TRUE(util::fs_is_directory_empty(dir.file("tree")));

  bfs::create_directories(dir.file("tree/a"));
  write_file(dir.file("tree/a/stuck"), "x");
  write_file(dir.file("tree/b"), "x");
  if (!make_immutable(dir.file("tree/a/stuck"))) GTEST_SKIP() << "no immutable flag here";
  // With these arguments the stuck file raises no exception: b is removed, while a keeps its file
  // and so tree cannot go.
  EXPECT_NO_THROW(util::fs_try_remove_directory(dir.file("tree"), false, true));
  util::fs_set_immutable(dir.file("tree/a/stuck"), false);
  EXPECT_EQ(std::vector<std::string>{"a"}, entries(dir.file("tree")));
  EXPECT_EQ(std::vector<std::string>{"stuck"}, entries(dir.file("tree/a")));
}

// Unlike fs_remove_directory, these helpers report the path exactly as given: relative and
// unquoted.
TEST(FsTryRemoveDirectory, ErrorsNameThePathAsGiven) {
  scoped_temp_dir_t dir;
  write_file(dir.file("file"), "x");
  scoped_cwd_t cwd(dir.path());
  EXPECT_EQ("Path [x] not found", what_of([] { util::fs_try_remove_directory("x", false, false); }));
  EXPECT_EQ("[file] is not a directory", what_of([] { util::fs_try_remove_directory("file", true, false); }));
  EXPECT_EQ("Path [x] not found", what_of([] { util::fs_is_directory_empty(std::wstring(L"x")); }));
  EXPECT_EQ("[file] is not a directory", what_of([] { util::fs_is_directory_empty("file"); }));
}

// The tree's own name contains "forbidden"; with the last argument false the check refuses and
// nothing is removed, with true the whole tree goes.
TEST(FsTryRemoveDirectory, AccessCheckCanBeSkipped) {
  scoped_temp_dir_t dir;
  const std::string tree = dir.file("forbidden");
  bfs::create_directories(tree);
  write_file(tree + "/x", "x");
  scoped_refusal_t refusal;
  EXPECT_EQ("Access denied: [" + tree + "]",
            what_of([&] { util::fs_try_remove_directory(tree, false, false); }));
  EXPECT_EQ(std::vector<std::string>{"x"}, entries(tree));
  util::fs_try_remove_directory(tree, false, true);
  EXPECT_FALSE(bfs::exists(tree));
}

// A dot file alone makes the directory non-empty; the str_t overload is checked with it.
TEST(FsIsDirectoryEmpty, HiddenFilesCount) {
  scoped_temp_dir_t dir;
  EXPECT_TRUE(util::fs_is_directory_empty(dir.path()));
  write_file(dir.file(".hidden"), "");
  EXPECT_FALSE(util::fs_is_directory_empty(util::str_t(dir.path())));
}

// Matching ignores case; c.log.1, the d.log directory and the dangling f.log are left out, while
// e.LOG, a link to a regular file, is kept.
TEST(FsGetFilenamesList, RegularFilesWithTheExtensionIgnoringCase) {
  scoped_temp_dir_t dir;
  for (const char* name : {"a.log", "b.Log", "c.log.1", "dot."}) write_file(dir.file(name), "x");
  bfs::create_directories(dir.file("d.log"));
  bfs::create_symlink(dir.file("a.log"), dir.file("e.LOG"));
  bfs::create_symlink(dir.file("missing"), dir.file("f.log"));

  std::vector<std::wstring> names = util::fs_get_filenames_list(dir.path(), "LOG");
  // Sorted because the test does not rely on the order the list is returned in.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{L"a.log", L"b.Log", L"e.LOG"}), names);

  // An empty extension matches only a name ending in a dot, not names that have an extension.
  EXPECT_EQ(std::vector<std::wstring>{L"dot."}, util::fs_get_filenames_list(wide(dir.path()), L""));
  // A missing directory or a path to a file yields an empty list rather than an exception.
  EXPECT_TRUE(util::fs_get_filenames_list(dir.file("missing"), "log").empty());
  EXPECT_TRUE(util::fs_get_filenames_list(dir.file("a.log"), "log").empty());
}

}  // namespace
