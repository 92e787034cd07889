/*
 * Tests util::zip_writer_t against zlib and the file system. Archives are read back with gzread,
 * descriptors and modes are checked with POSIX calls, and /dev/full provides write failures. The
 * helpers decompress a file whole, read raw bytes, and make seeded pseudo-random data. Such data
 * compresses poorly, so a large add_data produces enough output to reach the device at once.
 */
#include "io/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <boost/make_shared.hpp>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "logging/standard_sections.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"

namespace {

// gzread returns a positive count per chunk, 0 at the end and a negative number on error. The
// EXPECT after the loop therefore tells a clean end from a read failure. A file that cannot be
// opened yields an empty string after a failed expectation.
std::string gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  EXPECT_NE(nullptr, file) << path;
  if (file == nullptr) return std::string();
  std::string text;
  char buffer[4096];
  int count;
  while ((count = gzread(file, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(count));
  EXPECT_EQ(0, count);
  gzclose(file);
  return text;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string random_bytes(size_t size) {
  // The fixed seed 7 makes the bytes the same on each run.
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// The text is added in two pieces, 11 bytes ("first line\n") and then the rest, plus a zero-length
// call that must add nothing. The gzip magic bytes and a byte-for-byte gunzip confirm the output.
TEST(ZipWriter, Level9ArchiveGunzipsToTheInput) {
  scoped_temp_dir_t dir;
  const std::string archive = dir.file("a.log.gz");
  const std::string text = "first line\n" + std::string(5000, 'z') + "\nlast line\n";
  {
    util::zip_writer_t writer(archive, 9);
    writer.add_data(text.data(), 11);
    writer.add_data(text.data() + 11, static_cast<int>(text.size() - 11));
    writer.add_data("ignored", 0);
    writer.finish();
  }
  const std::string bytes = file_bytes(archive);
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ("\x1f\x8b", bytes.substr(0, 2));  // RFC 1952 magic
  EXPECT_EQ(text, gunzip(archive));
}

// The descriptor constructor takes ownership. After the writer's scope ends, fcntl reports fd as
// closed, and the destructor has left a finished, empty archive.
TEST(ZipWriter, DestructorFinishesTheArchiveAndOwnsTheDescriptor) {
  scoped_temp_dir_t dir;
  const std::string archive = dir.file("b.gz");
  const int fd = ::open(archive.c_str(), O_RDWR | O_CREAT, 0664);
  ASSERT_NE(-1, fd);
  { util::zip_writer_t writer(fd, archive, 9); }
  EXPECT_EQ(-1, ::fcntl(fd, F_GETFD));
  EXPECT_EQ("", gunzip(archive));
}

// A negative length fails inside gzwrite without setting errno, so the message takes its error
// text from zlib. That text includes the "<fd:N>" name of an archive opened from a descriptor.
// After finish, add_data refuses with its own "already closed" message.
TEST(ZipWriter, FailureWithoutSystemErrorIsStillReported) {
  scoped_temp_dir_t dir;
  const std::string archive = dir.file("d.gz");
  const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT, 0664);
  ASSERT_NE(-1, fd);
  util::zip_writer_t writer(fd, archive, 9);
  try {
    writer.add_data("x", -1);  // zlib refuses the length and answers 0 without an errno
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("gzwrite() has failed. Written: [0]. Length: [-1]. Error: [<fd:" + std::to_string(fd) +
                  ">: requested length does not fit in int].\nCannot add data to the GZ archive [" + archive +
                  "].",
              e.what());
  }
  writer.finish();
  try {
    writer.add_data("x", 1);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("The GZ archive is already closed.\nCannot add data to the GZ archive [" + archive + "].",
              e.what());
  }
}

// A descriptor of -1 is rejected at construction with EBADF's text followed by a trace line.
TEST(ZipWriter, DescriptorMinusOneIsRefused) {
  try {
    util::zip_writer_t writer(-1, "/x.gz", 9);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        std::string(std::strerror(EBADF)) + "\n--tr:Failed to create zip writer from file descriptor: -1",
        e.what());
  }
}

// The path constructor does not follow a symbolic link: opening through the link fails with ELOOP
// and its target is not created. Under umask 002, a newly made archive ends up with mode 0664.
TEST(ZipWriter, PathConstructorNeverFollowsALinkAndCreates0664) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("target");
  const std::string link = dir.file("link.gz");
  boost::filesystem::create_symlink(target, link);
  try {
    util::zip_writer_t writer(link, 9);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(std::string(std::strerror(ELOOP)) + "\nFailed to open GZ archive [" + link +
                  "]. Errno: " + std::to_string(ELOOP),
              e.what());
  }
  EXPECT_FALSE(boost::filesystem::exists(target));

  // umask is process-wide, so the old mask is put back right after the writer is destroyed.
  const mode_t old_mask = ::umask(002);
  { util::zip_writer_t writer(dir.file("c.gz"), 9); }
  ::umask(old_mask);
  struct stat info;
  ASSERT_EQ(0, ::stat(dir.file("c.gz").c_str(), &info));
  EXPECT_EQ(0664u, info.st_mode & 07777);
}

// /dev/full fails every write with ENOSPC. The first block feeds 1 MiB at once, so the failure
// surfaces in add_data. The second block adds five bytes that zlib can still buffer, so the
// failure appears only when finish writes them out. After that, a second finish reports nothing.
TEST(ZipWriter, FullDeviceFailsAddDataOrFinish) {
  {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_NE(-1, fd);
    util::zip_writer_t writer(fd, "/dev/full", 9);
    const std::string data = random_bytes(1 << 20);
    try {
      writer.add_data(data.data(), static_cast<int>(data.size()));
      FAIL() << "no exception";
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(std::string(std::strerror(ENOSPC)) + "\nCannot add data to the GZ archive [/dev/full].",
                e.what());
    }
  }
  {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_NE(-1, fd);
    util::zip_writer_t writer(fd, "/dev/full", 9);
    writer.add_data("small", 5);
    try {
      writer.finish();
      FAIL() << "no exception";
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(std::string(std::strerror(ENOSPC)) + "\nError code: -1\nCannot close GZ archive [/dev/full].",
                e.what());
    }
    writer.finish();  // already ended: nothing more to report
  }
}

// A failed close in the destructor is logged rather than thrown, as three records: the ERR line
// naming the archive, the errno text, and the error code on a continuation line. The "start" line
// followed by clear() drops records logged earlier in the process, so only the test's own remain.
TEST(ZipWriter, DestructorLogsAFailedClose) {
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");  // flushes what this process logged before
  receiver->records.clear();
  {
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_NE(-1, fd);
    util::zip_writer_t writer(fd, "/dev/full", 9);
    writer.add_data("small", 5);
  }
  log->set_receiver(logging::receiver_ptr_t());
  EXPECT_EQ((std::vector<std::string>{"         | ERR |Cannot close GZ archive [/dev/full].",
                                      "         | ERR |" + std::string(std::strerror(ENOSPC)),
                                      "         | >>  |Error code: -1"}),
            logging_test::record_bodies(*receiver));
}

}  // namespace
