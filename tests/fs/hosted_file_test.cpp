/*
 * Tests the hosted file factory and the devices it creates: texts for disposition modes, refused
 * creations and their error traces, the size each writable mode leaves with and without a size
 * template, reading, writing and seeking through the file, free-space checks and path splitting.
 * The fixture owns a temporary directory and a factory; Create passes a template only when asked
 * and an empty pointer otherwise. Errors arrive as exc_base_t whose text puts the reason first
 * and, after a newline, a "--tr:" line describing the failed creation.
 */
#include "fs/hosted_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "exc/exc_base.h"
#include "support/scoped_temp_dir.h"

namespace {

using io::file::EFileCreateMode;

std::string Content(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

uint64_t SizeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::stat(path.c_str(), &info));
  return static_cast<uint64_t>(info.st_size);
}

// Builds that trailing creation line; template_text is empty when no template was passed.
std::string CreateTrace(const std::string& path, bool read_only, const std::string& mode,
                        const std::string& template_text) {
  return "--tr:Failed to create file. File path: [" + path + "]. Read only mode: [" +
         (read_only ? "true" : "false") + "]. Disposition mode: [" + mode + "]. Template parameters: [" +
         template_text + "].";
}

class HostedFile : public ::testing::Test {
 protected:
  // mode is an int so tests can pass the out-of-range value 7; template_size only counts when
  // with_template is true.
  boost::shared_ptr<io::file::file_io_dev_t> Create(const std::string& path, bool read_only, int mode,
                                                    uint64_t template_size = 0, bool with_template = false) {
    const auto template_params = with_template
                                     ? boost::make_shared<io::file::file_template_params_t>(template_size)
                                     : boost::shared_ptr<io::file::file_template_params_t>();
    return factory_->create(path, read_only, static_cast<EFileCreateMode>(mode), template_params);
  }

  // Writes 11 bytes, the size the mode table below expects whenever the old content is kept.
  std::string Existing() {
    const std::string path = dir_.file("existing");
    std::ofstream(path) << "old content";
    return path;
  }

  scoped_temp_dir_t dir_;
  boost::shared_ptr<io::file::file_factory_t> factory_ =
      boost::make_shared<io::file::hosted_file_factory_t>();
};

TEST_F(HostedFile, ModeTextNamesKnownModesAndNumbersOthers) {
  EXPECT_EQ("EOpenExisting", io::file::to_string(io::file::EOpenExisting));
  EXPECT_EQ("ECreateNew", io::file::to_string(io::file::ECreateNew));
  // A value outside the known modes is printed with its number.
  EXPECT_EQ("EFileCreateMode: 7", io::file::to_string(static_cast<EFileCreateMode>(7)));
  EXPECT_EQ("file size: 4096", io::file::file_template_params_t(4096).to_string());
}

// Read-only with EOpenAlways is refused, as is ECreateNew on an existing file; a missing file
// opened read-only fails with ENOENT's text ahead of the trace.
TEST_F(HostedFile, RefusedCreationsNameTheReasonUnderTheCreationTrace) {
  const std::string existing = Existing();
  const std::string missing = dir_.file("missing");
  struct Case {
    std::string path;
    bool read_only;
    int mode;
    std::string expected;
  } cases[] = {
      {existing, true, io::file::EOpenAlways,
       "Unsupported disposition mode for read-only file access.\n" +
           CreateTrace(existing, true, "EOpenAlways", "")},
      {existing, false, io::file::ECreateNew,
       "File already exists. File path: [" + existing + "]. Disposition mode: [ECreateNew].\n" +
           CreateTrace(existing, false, "ECreateNew", "")},
  };
  for (const Case& c : cases) {
    try {
      Create(c.path, c.read_only, c.mode);
      ADD_FAILURE() << c.expected;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.expected, std::string(e.what()));
    }
  }
  try {
    Create(missing, true, io::file::EOpenExisting);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string text = e.what();
    EXPECT_EQ(0u, text.find(strerror(ENOENT))) << text;
    EXPECT_NE(std::string::npos, text.find("\n" + CreateTrace(missing, true, "EOpenExisting", ""))) << text;
  }
  // The refused attempts left the existing file untouched.
  EXPECT_EQ("old content", Content(existing));
}

// Opening an existing file keeps its 11 bytes and ignores the template, mode 7 included;
// ECreateAlways truncates and then sizes to the template; a missing file is created at the
// template's 4096 bytes by every writable mode, EOpenExisting too.
TEST_F(HostedFile, WritableModesOnExistingAndMissingFiles) {
  struct Case {
    int mode;
    bool exists;
    uint64_t expected_size;  // with a template of 4096
    bool content_kept;
  } cases[] = {
      {io::file::EOpenExisting, true, 11, true},
      {io::file::EOpenAlways, true, 11, true},
      {7, true, 11, true},
      {io::file::ECreateAlways, true, 4096, false},
      {io::file::EOpenExisting, false, 4096, false},
      {io::file::EOpenAlways, false, 4096, false},
      {io::file::ECreateNew, false, 4096, false},
      {7, false, 4096, false},
  };
  for (const Case& c : cases) {
    const std::string path = c.exists ? Existing() : dir_.file("new");
    const auto device = Create(path, false, c.mode, 4096, true);
    EXPECT_EQ(c.expected_size, device->size()) << c.mode << " " << c.exists;
    EXPECT_EQ(c.expected_size, SizeOf(path));
    if (c.content_kept) {
      EXPECT_EQ("old content", Content(path));
    }
    ::unlink(path.c_str());
  }
  const std::string path = Existing();
  // Without a template, ECreateAlways leaves an empty file.
  Create(path, false, io::file::ECreateAlways);
  EXPECT_EQ(0u, SizeOf(path));
}

TEST_F(HostedFile, DeviceReadsWritesAndSeeksThroughThePosixFile) {
  const std::string path = dir_.file("data");
  const auto device = Create(path, false, io::file::ECreateNew);
  EXPECT_EQ(5u, device->write("hello", 5));
  // Origins 0, 1 and 2 count from the start, the current position and the end: seek(1,0) gives 1,
  // seek(2,1) gives 3, seek(-1,2) gives 5 - 1 = 4.
  EXPECT_EQ(1, device->seek(1, 0));
  EXPECT_EQ(3, device->seek(2, 1));
  EXPECT_EQ(4, device->seek(-1, 2));
  char buffer[8] = {};
  // From position 4 only the final 'o' of the 5 bytes is left to read.
  EXPECT_EQ(1u, device->read(buffer, sizeof buffer));
  EXPECT_EQ('o', buffer[0]);
  device->flush();
  EXPECT_NO_THROW(device->check_free_space(5));
  EXPECT_NO_THROW(device->check_free_space(4096));
  try {
    // Any origin above 2 is rejected with the file path in the message.
    device->seek(0, 3);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("HostFS: Invalid move method: [3]. File path: [" + path + "].", std::string(e.what()));
  }
  const auto reader = Create(path, true, io::file::EOpenExisting);
  EXPECT_EQ(5u, reader->read(buffer, sizeof buffer));
  EXPECT_EQ("hello", std::string(buffer, 5));
}

TEST_F(HostedFile, GrowthBeyondTheDiskNamesFileAndSizes) {
  const std::string path = dir_.file("data");
  const auto device = Create(path, false, io::file::ECreateNew);
  // 1 << 62 is 4611686018427387904 bytes, more than any disk, so both the check and a templated
  // creation must fail.
  const uint64_t huge = 1ULL << 62;
  try {
    device->check_free_space(huge);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string text = e.what();
    // The folder is printed with a trailing slash and the request with thousands separators; only
    // the start of that number is compared.
    EXPECT_EQ(0u, text.find("Insufficient disk space. Folder: [" + dir_.path() +
                            "/]. Requested space: [4,611,686,"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("\n--tr:Insufficient disk space. Cannot store data in backup file [" + path +
                        "]. Current size: [0]. Required size: [4611686018427387904]. "
                        "Free space available: ["))
        << text;
  }
  try {
    // A template this large fails before the file is usable, and the creation trace shows the
    // template as "file size: ...".
    Create(dir_.file("big"), false, io::file::ECreateNew, huge, true);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    const std::string text = e.what();
    EXPECT_NE(std::string::npos,
              text.find("\n--tr:Insufficient disk space. Cannot create file [" + dir_.file("big") +
                        "]. Required disk space [4611686018427387904].\n" +
                        CreateTrace(dir_.file("big"), false, "ECreateNew", "file size: 4611686018427387904")))
        << text;
  }
}

// has_directory is true only for the absolute path; split_path and combine_path undo each other on
// "/a/b".
TEST_F(HostedFile, FactorySplitsAndJoinsPaths) {
  EXPECT_TRUE(factory_->has_directory("/a/b"));
  EXPECT_FALSE(factory_->has_directory("./a/b"));
  EXPECT_FALSE(factory_->has_directory(""));
  std::string directory;
  std::string name;
  factory_->split_path("/a/b", directory, name);
  EXPECT_EQ("b", name);
  EXPECT_EQ("/a", directory);
  EXPECT_EQ("/a/b", factory_->combine_path("/a", "b"));
}

}  // namespace
