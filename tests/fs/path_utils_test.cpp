#include "fs/path_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "logging/log_file.h"
#include "logging/process_log.h"
#include "scoped_temp_dir.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

// Runs the test body under a creation mask and puts the old one back.
class scoped_umask_t {
 public:
  explicit scoped_umask_t(mode_t mask) : previous_(::umask(mask)) {}
  ~scoped_umask_t() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// Keeps the process log's records while it is attached.
class recording_receiver_t : public logging::receiver::log_file_t {
 public:
  recording_receiver_t() : log_file_t(std::string()) {}
  void write(const std::string& text) override { records.push_back(text); }
  std::string path() const override { return m_path; }
  std::string terminator() const override { return m_terminator; }
  uint64_t size() const override { return 0; }
  void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {}

  std::vector<std::string> records;
};

TEST(CPathUtilsGetParentPath, Table) {
  struct Case {
    const char* path;
    const char* parent;
    const char* parent_or_empty;
  };
  const Case cases[] = {
      {"a", ".", ""}, {"/a", "/", ""}, {"/a/b/", "/a/b", "/a/b"}, {"/a/b", "/a", "/a"}, {"a//b", "a/", "a/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parent, CPathUtils::GetParentPath(c.path, false)) << c.path;
    EXPECT_EQ(c.parent_or_empty, CPathUtils::GetParentPath(c.path, true)) << c.path;
  }
}

TEST(CPathUtilsCreateDirectory, ParentsGetExactlyTheModeWhateverTheMask) {
  scoped_temp_dir_t dir;
  scoped_umask_t mask(022);
  CPathUtils::CreateDirectory(dir.file("a/b/c"), true, 02775);
  for (const char* path : {"a", "a/b", "a/b/c"}) EXPECT_EQ(02775u, mode_of(dir.file(path))) << path;

  scoped_umask_t strict(077);
  std::vector<std::string> created;
  CPathUtils::CreateDirectory(dir.file("a/x/y"), true, created);
  EXPECT_EQ((std::vector<std::string>{dir.file("a/x"), dir.file("a/x/y")}), created);
  EXPECT_EQ(0755u, mode_of(dir.file("a/x/y")));
}

TEST(CPathUtilsCreateDirectory, WarnsOncePerCallAboutModesOthersMayWrite) {
  scoped_temp_dir_t dir;
  const boost::shared_ptr<logging::log_t> log = logging::log_t::instance();
  const auto previous = log->get_receiver();
  const boost::shared_ptr<recording_receiver_t> receiver(new recording_receiver_t());
  log->set_receiver(receiver);
  CPathUtils::CreateDirectory(dir.file("a/b/c"), true, 0777);
  CPathUtils::CreateDirectory(dir.file("d"), true, 0775);
  log->set_receiver(previous);
  int count = 0;
  for (const std::string& record : receiver->records) {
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
  CPathUtils::CreateDirectory(dir.file("file"), true, 02775);
  CPathUtils::CreateDirectory(dir.file("existing"), false, 0700);
  EXPECT_EQ(0600u, mode_of(dir.file("file")));
  EXPECT_EQ(0711u, mode_of(dir.file("existing")));
}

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
    CPathUtils::CreateDirectory("");
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ(
        "Path is not set.\n--tr:CPathUtils: Failed to create directory (path = [], parents = [false], "
        "mode = [755]).",
        e.what());
  }
}

}  // namespace
