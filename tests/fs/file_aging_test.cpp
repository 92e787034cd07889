/*
 * Tests util::fs_aged_file_name, which builds the name of the copy with a given index, and
 * util::fs_age_file, which shifts the numbered copies of a file up by one under a limit. An aged
 * name puts ".N" before the given extension when the path ends with it in any case, and after the
 * whole name otherwise; in the case shown, index 0 gives the path unchanged. The FsAgeFile fixture
 * writes each file with its own name as content, so a listing of names to contents shows where
 * each file moved.
 */
#include "fs/file_aging.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <set>
#include <string>

#include "exc/exc_base.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = boost::filesystem;

void write_file(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

// Names and contents of the directory's regular files.
std::map<std::string, std::string> listing(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    // Links are not followed here, so a directory or a dangling link stays visible as "<not a
    // file>" instead of being read.
    files[entry.path().filename().string()] =
        fs::is_regular_file(entry.symlink_status()) ? read_file(entry.path().string()) : "<not a file>";
  }
  return files;
}

TEST(FsAgedFileName, NameTable) {
  struct Case {
    const char* path;
    const char* extension;
    int index;
    const char* name;
  };
  // The extension takes the case given by the caller, not the path's: "APP.LOG.GZ" gives
  // "APP.1.log.gz". When the path lacks the extension, the index is appended and a trailing dot is
  // reused ("data." gives "data.2"). A dot in a directory name is not taken for the extension, and
  // a path that is only the extension gets an empty stem.
  const Case cases[] = {
      {"/var/log/app.log.gz", ".log.gz", 0, "/var/log/app.log.gz"},
      {"/var/log/app.log.gz", ".log.gz", 3, "/var/log/app.3.log.gz"},
      {"/var/log/APP.LOG.GZ", ".log.gz", 1, "/var/log/APP.1.log.gz"},
      {"data.bin", ".gz", 2, "data.bin.2"},
      {"data.", ".gz", 2, "data.2"},
      {"data", "", 1, "data.1"},
      {"/dir.d/data", ".gz", 1, "/dir.d/data.1"},
      {".log.gz", ".log.gz", 1, ".1.log.gz"},
      {"gz", ".log.gz", 1, "gz.1"},
      {"/var/log/app.log.gz", ".log.gz", 1000, "/var/log/app.1000.log.gz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, util::fs_aged_file_name(c.path, c.extension, c.index)) << c.path << " " << c.index;
  }
}

class FsAgeFile : public ::testing::Test {
 protected:
  std::string name(const std::string& file) const { return dir_.file(file); }
  // Writes each file with its own name as content, so moves can be followed.
  void make(std::initializer_list<const char*> files) const {
    for (const char* file : files) write_file(name(file), file);
  }
  std::map<std::string, std::string> files() const { return listing(dir_.path()); }

  scoped_temp_dir_t dir_;
};

TEST_F(FsAgeFile, GapsMoveUpByOne) {
  make({"app.log.gz", "app.1.log.gz", "app.3.log.gz"});
  // Each existing copy below the limit 5 moves to the next index: 3 to 4, 1 to 2, and the path to
  // 1. Gaps are not closed, so 3 stays empty.
  util::fs_age_file(name("app.log.gz"), ".log.gz", 5);
  const std::map<std::string, std::string> expected = {
      {"app.1.log.gz", "app.log.gz"}, {"app.2.log.gz", "app.1.log.gz"}, {"app.4.log.gz", "app.3.log.gz"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, CopyAtTheLimitIsDeletedAndHigherCopiesStay) {
  make({"app.log.gz", "app.1.log.gz", "app.3.log.gz", "app.7.log.gz"});
  // With limit 3, copy 3 is removed, 1 and the path move up, and copy 7, above the limit, is left
  // alone.
  util::fs_age_file(name("app.log.gz"), ".log.gz", 3);
  const std::map<std::string, std::string> expected = {
      {"app.1.log.gz", "app.log.gz"}, {"app.2.log.gz", "app.1.log.gz"}, {"app.7.log.gz", "app.7.log.gz"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, LimitZeroDeletesThePathAndNegativeDoesNothing) {
  make({"app.log.gz", "app.1.log.gz"});
  // A negative limit leaves everything in place.
  util::fs_age_file(name("app.log.gz"), ".log.gz", -1);
  EXPECT_EQ(2u, files().size());
  // Limit 0 only removes the path itself, so copy 1 keeps its content.
  util::fs_age_file(name("app.log.gz"), ".log.gz", 0);
  const std::map<std::string, std::string> expected = {{"app.1.log.gz", "app.1.log.gz"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, MissingPathStillMovesTheCopies) {
  make({"app.1.log.gz", "app.2.log.gz"});
  // With the path missing, copy 2 at the limit is replaced by copy 1, and no new copy 1 appears.
  util::fs_age_file(name("app.log.gz"), ".log.gz", 2);
  const std::map<std::string, std::string> expected = {{"app.2.log.gz", "app.1.log.gz"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, CaseOfTheExtensionAndPathsWithoutIt) {
  make({"APP.LOG.GZ", "notes.txt", "notes.txt.1"});
  // The aged name of the uppercase path uses the lowercase extension from the argument.
  util::fs_age_file(name("APP.LOG.GZ"), ".log.gz", 2);
  // "notes.txt" lacks ".gz", so its copies are numbered after the whole name and shift as usual.
  util::fs_age_file(name("notes.txt"), ".gz", 2);
  const std::map<std::string, std::string> expected = {
      {"APP.1.log.gz", "APP.LOG.GZ"}, {"notes.txt.1", "notes.txt"}, {"notes.txt.2", "notes.txt.1"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, DanglingLinkCountsAsMissing) {
  make({"app.log.gz"});
  fs::create_symlink(name("nowhere"), name("app.1.log.gz"));
  util::fs_age_file(name("app.log.gz"), ".log.gz", 2);
  // The renamed file replaced the dangling link; the link was not moved.
  const std::map<std::string, std::string> expected = {{"app.1.log.gz", "app.log.gz"}};
  EXPECT_EQ(expected, files());
}

TEST_F(FsAgeFile, FailureStopsAtItsIndexAndNamesTheCall) {
  make({"app.log.gz", "app.1.log.gz"});
  fs::create_directory(name("app.2.log.gz"));
  write_file(name("app.2.log.gz/inside"), "x");
  try {
    // Copy 2 at the limit is a non-empty directory, so removing it fails and no later move runs.
    // The message is boost's remove error followed by a trace line naming the path, extension and
    // limit.
    util::fs_age_file(name("app.log.gz"), ".log.gz", 2);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string expected = "boost::filesystem::remove: Directory not empty: \"" + name("app.2.log.gz") +
                                 "\"\n--tr:Cannot age file. File path: [" + name("app.log.gz") +
                                 "]. Extension: [.log.gz]. Ages limit: [2].";
    EXPECT_EQ(expected, e.what());
  }
  const std::map<std::string, std::string> expected = {
      {"app.log.gz", "app.log.gz"}, {"app.1.log.gz", "app.1.log.gz"}, {"app.2.log.gz", "<not a file>"}};
  EXPECT_EQ(expected, files());
}

}  // namespace
