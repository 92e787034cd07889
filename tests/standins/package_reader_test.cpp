// The stand-ins' package reader and their atomic write, called in-process.

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure.h"
#include "files.h"
#include "package.h"
#include "standin_root.h"
#include "support/read_file.h"

namespace fs = std::filesystem;

namespace {

// One "070701" header with the given inode, mode, link count, sizes.
std::string NewcEntry(const std::string& name, unsigned long ino, unsigned mode, unsigned links,
                      const std::string& data) {
  char header[111];
  std::snprintf(header, sizeof header, "070701%08lX%08X%08X%08X%08X%08X%08lX%08X%08X%08X%08X%08lX%08X", ino,
                mode, 0u, 0u, links, 0u, static_cast<unsigned long>(data.size()), 0u, 0u, 0u, 0u,
                static_cast<unsigned long>(name.size() + 1), 0u);
  std::string out(header, 110);
  out += name;
  out += '\0';
  out.resize((out.size() + 3) / 4 * 4, '\0');
  out += data;
  out.resize((out.size() + 3) / 4 * 4, '\0');
  return out;
}

TEST(CpioReader, HardLinksShareOneCopyOfTheirData) {
  // In the "newc" form only the last link of a file carries its data; each earlier link used to get
  // a copy of it, so a small archive could claim any amount of memory.
  const int links = 200;
  const std::string content(100000, 'x');
  std::string archive;
  for (int i = 0; i < links - 1; ++i) archive += NewcEntry("f" + std::to_string(i), 7, 0100644, links, "");
  archive += NewcEntry("last", 7, 0100644, links, content);
  standin::AppendCpioTrailer(archive);

  size_t offset = 0;
  const std::vector<standin::CpioEntry> entries = standin::ReadCpioArchive(archive, offset);
  ASSERT_EQ(entries.size(), static_cast<size_t>(links));
  for (const auto& entry : entries) {
    EXPECT_EQ(*entry.data, content) << entry.name;
    EXPECT_EQ(entry.data.get(), entries.back().data.get()) << entry.name;
  }
  EXPECT_EQ(offset, archive.size());
}

TEST(AtomicWrite, ATemporaryPlantedBesideTheTargetIsNeverUsed) {
  std::string dir = standin_test::TemporaryName("write");
  ASSERT_NE(mkdtemp(&dir[0]), nullptr) << std::strerror(errno);
  const std::string target = dir + "/target";
  // The names the write used to pick: a file someone else made there was opened and renamed into
  // place, and a link made the write fail.
  const std::string planted = target + ".tmp" + std::to_string(getpid());
  std::ofstream(planted) << "planted";
  fs::create_symlink(dir + "/victim", target + ".tmp" + std::to_string(getpid() + 1));

  standin::WriteFileAtomic(target, "new content", 0640);
  EXPECT_EQ(read_file(target), "new content");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(planted), "planted");
  EXPECT_FALSE(fs::exists(dir + "/victim"));
  // Nothing else is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  fs::remove_all(dir);
}

}  // namespace
