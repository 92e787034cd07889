/*
 * Tests ListFiles, ListSubdirectories and the CFsItemInfo and CFsDirectoryEntry types on files,
 * directories, links and a FIFO built in a temporary directory. Listings come back in raw byte
 * order, so uppercase names come before lowercase ones. With the flags (false, false, true),
 * ListSubdirectories puts a ".." entry for the parent first and includes a link to a directory;
 * with (false, true, false) it gives neither. ListFiles' flag turns a missing directory from an
 * exception into an empty result. names_of reduces a listing to its names for comparison.
 */
#include "fs/directory_walk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

template <class Item>
std::vector<std::string> names_of(const std::vector<Item>& items) {
  std::vector<std::string> names;
  for (const Item& item : items) names.push_back(item.GetName());
  return names;
}

TEST(DirectoryWalk, ListingsAreSortedByteWiseByPath) {
  scoped_temp_dir_t dir;
  for (const char* name : {"b", "a", "C"}) std::ofstream(dir.file(name)) << "";
  for (const char* name : {"y", "X"}) ::mkdir(dir.file(name).c_str(), 0755);
  // Byte order puts "C" before "a" and "X" before "y". Files and directories are listed apart, so
  // neither list holds the other's names.
  EXPECT_EQ((std::vector<std::string>{"C", "a", "b"}),
            names_of(ListFiles(CFsItemInfo(dir.path(), CFsItemInfo::kDirectory), true)));
  EXPECT_EQ(
      (std::vector<std::string>{"X", "y"}),
      names_of(ListSubdirectories(CFsItemInfo(dir.path(), CFsItemInfo::kDirectory), false, false, false)));
}

TEST(DirectoryWalk, ExtensionFilterIgnoresCaseAndNeedsTheDot) {
  scoped_temp_dir_t dir;
  for (const char* name : {"a.log", "b.Log", "c.log.gz", "log", "d.txt"}) std::ofstream(dir.file(name)) << "";
  const CFsItemInfo top(dir.path(), CFsItemInfo::kDirectory);
  // ".LOG" matches the last extension without regard to case, so "c.log.gz" (extension ".gz") and
  // the dotless "log" are left out.
  EXPECT_EQ((std::vector<std::string>{"a.log", "b.Log"}), names_of(ListFiles(top, ".LOG", false)));
  // Without the leading dot the filter matches nothing.
  EXPECT_TRUE(ListFiles(top, "log", false).empty());
  // With no filter all five files are listed.
  EXPECT_EQ(5u, ListFiles(top, false).size());
}

TEST(DirectoryWalk, ParentEntryComesFirstAndLinksFollowTheSwitches) {
  scoped_temp_dir_t dir;
  ::mkdir(dir.file("x").c_str(), 0755);
  ::mkdir(dir.file("x/y").c_str(), 0755);
  ::mkdir(dir.file("x/y/real").c_str(), 0755);
  // One link points at a real directory and one at a name that does not exist; the dangling one
  // appears in no listing below.
  ASSERT_EQ(0, ::symlink(dir.file("x/y/real").c_str(), dir.file("x/y/link").c_str()));
  ASSERT_EQ(0, ::symlink("missing", dir.file("x/y/dangling").c_str()));
  const CFsItemInfo y(dir.file("x/y"), CFsItemInfo::kDirectory);

  const std::vector<CFsDirectoryEntry> all = ListSubdirectories(y, false, false, true);
  ASSERT_EQ(3u, all.size());
  // The ".." entry carries the parent's full path, x, while its name stays "..".
  EXPECT_EQ(dir.file("x"), all[0].GetPath());
  EXPECT_EQ("..", all[0].GetName());
  EXPECT_TRUE(all[0].IsParentEntry());
  EXPECT_EQ((std::vector<std::string>{"..", "link", "real"}), names_of(all));
  EXPECT_FALSE(all[1].IsParentEntry());
  // With these flags the link is left out and no ".." entry is added.
  EXPECT_EQ((std::vector<std::string>{"real"}), names_of(ListSubdirectories(y, false, true, false)));
  // Neither link counts as a file.
  EXPECT_TRUE(ListFiles(y, false).empty());

  // Listing the relative "y" from inside x returns no ".." entry even with the third flag set,
  // since "y" names no parent.
  ASSERT_EQ(0, ::chdir(dir.file("x").c_str()));
  EXPECT_EQ((std::vector<std::string>{"link", "real"}),
            names_of(ListSubdirectories(CFsItemInfo("y", CFsItemInfo::kDirectory), false, false, true)));
}

TEST(DirectoryWalk, AMissingDirectory) {
  scoped_temp_dir_t dir;
  const CFsItemInfo missing(dir.file("none/x"), CFsItemInfo::kDirectory);
  // With false, ListFiles throws; the text is the strerror line followed by the iterator message
  // naming the path.
  EXPECT_EQ("No such file or directory\nCould not create directory iterator " + missing.GetPath() +
                ". Error: No such file or directory",
            what_of([&] { ListFiles(missing, false); }));
  // With true, the same missing directory gives an empty list instead.
  EXPECT_TRUE(ListFiles(missing, true).empty());
  // ListSubdirectories does not throw for a missing directory; only the ".." entry for its parent
  // comes back.
  EXPECT_EQ((std::vector<std::string>{".."}), names_of(ListSubdirectories(missing, false, false, true)));
}

TEST(DirectoryWalk, ItemsKnowTheirKindNameAndParent) {
  scoped_temp_dir_t dir;
  ::mkdir(dir.file("d").c_str(), 0755);
  std::ofstream(dir.file("d/report.tar.gz")) << "";
  ASSERT_EQ(0, ::mkfifo(dir.file("fifo").c_str(), 0600));

  // check_kind makes the constructor look at the path on disk to decide whether it is a file or a
  // directory.
  const CFsItemInfo file(dir.file("d/report.tar.gz"), CFsItemInfo::check_kind);
  EXPECT_TRUE(file.IsFile());
  EXPECT_EQ("report.tar.gz", file.GetName());
  // Stem and extension split at the last dot only, so ".tar" stays in the stem.
  EXPECT_EQ("report.tar", file.GetStem());
  EXPECT_EQ(".gz", file.GetExtension());
  EXPECT_TRUE(CFsItemInfo(dir.file("d"), CFsItemInfo::check_kind).IsDirectory());
  EXPECT_TRUE(CFsItemInfo(dir.file("d"), CFsItemInfo::check_kind).IsParentOf(file));
  // This constructor takes a name and the directory that holds it.
  EXPECT_TRUE(CFsItemInfo("d", dir.path()).IsDirectory());
  EXPECT_EQ(dir.file("d"), CFsDirectoryEntry::GetParent(file).GetPath());
  EXPECT_EQ("d", CFsDirectoryEntry::GetParent(file).GetName());
  // IsNewerThan must not hold both ways between the same two items.
  EXPECT_FALSE(CFsItemInfo(dir.file("d"), CFsItemInfo::check_kind).IsNewerThan(file) &&
               file.IsNewerThan(CFsItemInfo(dir.file("d"), CFsItemInfo::check_kind)));

  const std::string fifo = dir.file("fifo");
  // A FIFO is neither a regular file nor a directory, so the checked constructor throws and adds
  // its own line after the cause.
  EXPECT_EQ("FS item with path [" + fifo +
                "] is not regular file or directory.\nUnable to create CFsItemInfo with path [" + fifo + "].",
            what_of([&] { CFsItemInfo(fifo, CFsItemInfo::check_kind); }));
  // A path made of a single name has no parent, so GetParent throws.
  EXPECT_EQ("[name] don't have parent.",
            what_of([] { CFsDirectoryEntry::GetParent(CFsItemInfo(std::string("name"))); }));
}

}  // namespace
