#include "options/agent_options.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "perf/file_io_perf_flags.h"
#include "posix/posix_file.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

// Sets single agent options in tests; befriended by CAgentOptions.
struct CAgentOptionsTestAccess {
  static void SetBufReaderMaxDataSize(uint32_t size) {
    CAgentOptions::Instance().m_BufReaderMaxDataSize = size;
  }
  static void SetPosixFileWriteRetryCount(uint32_t count) {
    CAgentOptions::Instance().m_PosixFileWriteRetryCount = count;
  }
};

namespace {

int g_eio_left = 0;

// write(2), failing with EIO while failures are left.
ssize_t write_failing_with_eio(int fd, const void* data, size_t size) {
  if (g_eio_left > 0) {
    --g_eio_left;
    errno = EIO;
    return -1;
  }
  return ::write(fd, data, size);
}

TEST(AgentOptions, DefaultsAreTheOnesTheLowerLayersUseWithoutIt) {
  EXPECT_EQ(cnt::CBufReader::kDefaultMaxDataSize, CAgentOptions::Instance().GetBufReaderMaxDataSize());
  EXPECT_EQ(524288000u, CAgentOptions::Instance().GetBufReaderMaxDataSize());
  EXPECT_EQ(posix::posix_file_t::kDefaultWriteRetryCount,
            CAgentOptions::Instance().GetPosixFileWriteRetryCount());
  EXPECT_EQ(CFileIoPerfFlags::kDefaultMaxRwFlushCntr, CAgentOptions::Instance().GetMaxRwFlushCntr());
}

TEST(AgentOptions, TheBufferReaderTakesItsMaximumFromTheOptions) {
  CAgentOptionsTestAccess::SetBufReaderMaxDataSize(8);
  cnt::CBufWriter writer;
  writer.WriteString(std::string(8, 'a'));
  writer.WriteString(std::string(9, 'b'));
  cnt::CBufReader reader(writer.GetBuffer());
  EXPECT_EQ(std::string(8, 'a'), reader.ReadString());
  EXPECT_EQ("Invalid length of the string '9'.\n--tr:Failed to extract multi-byte string from buffer .",
            what_of([&] { reader.ReadString(); }));
}

TEST(AgentOptions, ThePosixFileRetriesAFailedWriteAsOftenAsTheOptionsSay) {
  scoped_temp_dir_t dir;
  CAgentOptionsTestAccess::SetPosixFileWriteRetryCount(2);
  const posix::detail::write_call_t previous = posix::detail::set_write_call(&write_failing_with_eio);
  const posix::posix_file_ptr_t file = posix::posix_file_t::Create(dir.file("f"), 0);
  g_eio_left = 2;
  file->Write(3, "abc");
  g_eio_left = 3;
  EXPECT_EQ(std::string(strerror(EIO)) + "\nPOSIX: Failed to write data to the file [" + dir.file("f") + "].",
            what_of([&] { file->Write(3, "def"); }));
  posix::detail::set_write_call(previous);
  file->close();
  EXPECT_EQ("abc", read_file(dir.file("f")));
}

}  // namespace
