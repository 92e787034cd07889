/*
 * Checks CPerfLogReader, which walks a binary performance log record by record from a file path or
 * from a device. Logs are built with log_builder_t and served from memory through memory(), or
 * through failing_device_t to make reads throw. The cases cover the position after construction,
 * empty payloads, the end and rewinding, and logs cut inside a record. They also cover lengths
 * that run past the end or above the size limit, and errors from a missing file or a failing
 * device.
 */
#include "perf/perf_log_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

#include "io/file_factory.h"
#include "io/mem_dev.h"
#include "perf/perf_event.h"
#include "perf/perf_test_support.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"

namespace {

using namespace perf_test;

typedef io::mem_dev_tt<cnt::array_t<char>> memory_t;

// Wraps a copy of the bytes in an in-memory device, so a reader can work without a file.
boost::shared_ptr<memory_t> memory(const std::string& data) {
  return boost::make_shared<memory_t>(boost::make_shared<cnt::array_t<char>>(data.begin(), data.end()));
}

// The ids of the records a reader walks from its current one to the end.
std::vector<int32_t> walk(perf::CPerfLogReader& reader) {
  std::vector<int32_t> ids;
  // GetCurrentData is null once no whole record is left, which ends the walk.
  for (auto data = reader.GetCurrentData(); data; data = reader.GetCurrentData()) {
    ids.push_back(data->GetHeader().id);
    reader.ReadNext();
  }
  return ids;
}

// Payloads are 5, 0 and 14 bytes. An int32 argument is a type byte plus 4 bytes, text is a type
// byte plus the text and a terminating zero, and a uint64 is a type byte plus 8 bytes.
const log_builder_t kThree =
    log_builder_t().add(10, 1, 7, arg_int32(5)).add(20, 2, 8).add(30, 3, 9, arg_text("abc") + arg_uint64(4));

TEST(PerfLogReader, WalksTheRecordsOfAFileAndRewinds) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("log.bin");
  kThree.write_to(path);
  perf::CPerfLogReader reader(path);
  EXPECT_EQ(kThree.bytes().size(), reader.GetSize());
  // The constructor reads the first record at once; its 20-byte header and 5-byte payload put the
  // position at 25.
  EXPECT_EQ(25u, reader.GetPosition());

  const boost::shared_ptr<perf::CPerfEventData> first = reader.GetCurrentData();
  ASSERT_TRUE(first);
  EXPECT_EQ(10u, first->GetHeader().time);
  EXPECT_EQ(7u, first->GetHeader().thread);
  EXPECT_EQ(5u, first->GetSize());
  EXPECT_EQ(arg_int32(5), std::string(first->GetBytes(), first->GetSize()));
  EXPECT_EQ(5, reader.GetCurrentEvent()->GetInt32(0));

  ASSERT_TRUE(reader.ReadNext());
  EXPECT_EQ(nullptr, reader.GetCurrentData()->GetBytes()) << "an empty payload has no bytes";
  EXPECT_EQ(0u, reader.GetCurrentData()->GetSize());
  EXPECT_EQ(0u, reader.GetCurrentEvent()->GetArgCount());

  ASSERT_TRUE(reader.ReadNext());
  EXPECT_EQ("abc", reader.GetCurrentEvent()->GetText(0));
  // The third record is the last, so ReadNext fails and no record is current any more.
  EXPECT_FALSE(reader.ReadNext());
  EXPECT_FALSE(reader.GetCurrentData());
  EXPECT_FALSE(reader.GetCurrentEvent());
  EXPECT_FALSE(reader.ReadNext()) << "the end stays the end";

  // Rewind goes back to the first record and returns true when there is one.
  EXPECT_TRUE(reader.Rewind());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), walk(reader));
}

TEST(PerfLogReader, AnEmptyLogHasNoCurrentRecord) {
  perf::CPerfLogReader reader(memory(""));
  EXPECT_FALSE(reader.GetCurrentData());
  EXPECT_FALSE(reader.GetCurrentEvent());
  EXPECT_FALSE(reader.ReadNext());
  EXPECT_FALSE(reader.Rewind());
}

TEST(PerfLogReader, ALogCutInsideItsLastRecordEndsAfterTheCompleteOnes) {
  // The last record is 20 + 5 + 9 = 34 bytes, so the cuts run from one byte into it up to one byte
  // short of the whole log. For every cut, only the first two records are seen, before and after a
  // rewind.
  const size_t last = kThree.bytes().size() - (20 + 4 + 9);
  for (size_t cut = last; cut < kThree.bytes().size(); ++cut) {
    SCOPED_TRACE(cut);
    perf::CPerfLogReader reader(memory(kThree.bytes().substr(0, cut)));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), walk(reader));
    EXPECT_FALSE(reader.ReadNext());
    EXPECT_TRUE(reader.Rewind());
    EXPECT_EQ((std::vector<int32_t>{1, 2}), walk(reader));
  }
  perf::CPerfLogReader whole(memory(kThree.bytes()));
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), walk(whole));
}

TEST(PerfLogReader, ADeviceIsReadFromItsCurrentPosition) {
  const boost::shared_ptr<memory_t> device = memory(kThree.bytes());
  // The reader starts where the device stands; seeking past the 25-byte first record leaves
  // records 2 and 3.
  device->seek(25);
  perf::CPerfLogReader reader(device);
  EXPECT_EQ((std::vector<int32_t>{2, 3}), walk(reader));
}

TEST(PerfLogReader, LengthsBeyondTheLogEndTheWalk) {
  // After the forged header: four bytes and a complete record of 20, so 24 bytes are left.
  for (uint32_t length : {0xFFFFFFFFu, 25u}) {
    SCOPED_TRACE(length);
    perf::SPerfRecordHeader forged;
    forged.id = 9;
    forged.length = length;
    // Either length exceeds the 24 bytes left, so the walk stops after record 1.
    const log_builder_t log = log_builder_t().add(1, 1, 1).add_raw(forged, "abcd").add(3, 3, 3);
    perf::CPerfLogReader reader(memory(log.bytes()));
    EXPECT_EQ((std::vector<int32_t>{1}), walk(reader));
    EXPECT_FALSE(reader.ReadNext()) << "the record inside the forged one is never read";
  }
  perf::SPerfRecordHeader exact;
  exact.id = 9;
  // A length of exactly 24 takes the four bytes and the whole third record as its payload, so the
  // walk yields 1 and 9 and never 3.
  exact.length = 24;
  perf::CPerfLogReader reader(
      memory(log_builder_t().add(1, 1, 1).add_raw(exact, "abcd").add(3, 3, 3).bytes()));
  EXPECT_EQ((std::vector<int32_t>{1, 9}), walk(reader));
}

// The process may not grow by more than `limit` bytes of address space: an allocation driven by a
// forged length fails instead of succeeding quietly.
void limit_address_space(uint64_t limit) {
  std::ifstream status("/proc/self/status");
  uint64_t size_kb = 0;
  for (std::string line; std::getline(status, line);) {
    // VmSize is the current address-space size in kB; stoull skips the leading blanks and stops at
    // the unit.
    if (line.compare(0, 7, "VmSize:") == 0) size_kb = std::stoull(line.substr(7));
  }
  // Soft and hard limits both become the current size plus limit, so this process cannot raise
  // them again.
  const rlimit value = {size_kb * 1024 + limit, size_kb * 1024 + limit};
  if (::setrlimit(RLIMIT_AS, &value) != 0) throw std::runtime_error("setrlimit failed");
}

TEST(PerfLogReader, ForgedLengthsAllocateNothing) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("sparse.bin");
  perf::SPerfRecordHeader header;
  header.id = 1;
  header.length = 524288001;  // BufReaderMaxDataSize + 1
  log_builder_t().add_raw(header, "").write_to(path);
  // The bytes are there: only the maximum stops the allocation.
  ASSERT_EQ(0, ::truncate(path.c_str(), 600 * 1024 * 1024));

  // With only 256 MiB more address space, neither the record of over 500 MiB in the 600 MiB file
  // nor the 4 GiB forged one can be buffered. Both readers must end up with no current record, and
  // an empty result means both did.
  const std::string result = test_child::run_in_child([&]() -> std::string {
    limit_address_space(256u << 20);
    perf::CPerfLogReader sparse(path);
    if (sparse.GetCurrentData()) return "the oversized record was read";
    perf::SPerfRecordHeader huge;
    huge.length = 0xFFFFFFFF;
    perf::CPerfLogReader forged(memory(log_builder_t().add_raw(huge, std::string(64, 'x')).bytes()));
    if (forged.GetCurrentData()) return "the forged record was read";
    return "";
  });
  EXPECT_EQ("", result);
}

TEST(PerfLogReader, AMissingFileFailsInTheConstructor) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing.bin");
  try {
    perf::CPerfLogReader reader(path);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    // The exception text includes the missing path.
    EXPECT_NE(std::string::npos, std::string(e.what()).find(path)) << e.what();
  }
}

// A file device that fails from its n-th read on.
class failing_device_t : public io::file::file_io_dev_t {
 public:
  // good_reads is the number of reads that succeed; from the next one on, read throws.
  failing_device_t(const std::string& data, int good_reads)
      : m_memory(memory(data)), m_good_reads(good_reads) {}
  size_t read(void* buffer, size_t size) override {
    // The counter is compared before it is decremented, so with 2 the first two reads pass and the
    // third throws.
    if (m_good_reads-- <= 0) throw std::runtime_error("device gone");
    return m_memory->read(buffer, size);
  }
  size_t write(const void*, size_t) override { return 0; }
  int64_t seek(int64_t offset, int method) override {
    // Method 0 moves to an absolute offset; any other method only reports the current position.
    if (method == 0) m_memory->seek(static_cast<uint64_t>(offset));
    return static_cast<int64_t>(m_memory->tell());
  }
  void flush() override {}
  uint64_t size() override { return m_memory->size(); }
  void check_free_space(uint64_t) override {}

 private:
  boost::shared_ptr<memory_t> m_memory;
  int m_good_reads;
};

TEST(PerfLogReader, ADeviceFailureIsRethrownAndKeepsTheCurrentRecord) {
  // Building the reader stays within the two good reads; ReadNext then meets the failure.
  perf::CPerfLogReader reader(boost::make_shared<failing_device_t>(kThree.bytes(), 2));
  ASSERT_TRUE(reader.GetCurrentData());
  try {
    reader.ReadNext();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    // The device error is rethrown with the reader's context appended; the log path is empty since
    // the reader was given a device.
    EXPECT_STREQ("device gone\n--tr:Failed to parse perf. log. Log path: \"\". ", e.what());
  }
  ASSERT_TRUE(reader.GetCurrentData());
  // The failed step leaves record 1 current.
  EXPECT_EQ(1, reader.GetCurrentData()->GetHeader().id);
}

}  // namespace
