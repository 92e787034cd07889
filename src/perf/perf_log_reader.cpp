/*
 * Reads a performance log one record at a time, from either a file or a seekable memory device.
 * The reader keeps each device twice: as an io_dev_t for reading bytes, and behind a source_t that
 * gives position, size and seeking, because the two device kinds expose these differently. Every
 * constructor reads the first record at once, so a fresh reader already has a current record
 * unless the log is empty or broken. ReadNext replaces that record, and Rewind seeks to offset 0
 * and reads again. ReadRecord runs under the mutex that GetSize and GetPosition also take.
 */
#include "perf/perf_log_reader.h"

#include <boost/make_shared.hpp>

#include <exception>

#include "base/buf_reader.h"
#include "exc/rethrow.h"
#include "fs/hosted_file.h"
#include "io/mem_dev.h"
#include "perf/perf_event.h"
#include "posix/posix_file.h"
#include "text/format_message.h"

namespace perf {

class CPerfLogReader::source_t {
 public:
  virtual ~source_t() = default;
  virtual uint64_t Position() = 0;
  virtual uint64_t Size() = 0;
  virtual void SeekTo(uint64_t offset) = 0;
};

namespace {

class file_source_t : public CPerfLogReader::source_t {
 public:
  explicit file_source_t(const boost::shared_ptr<io::file::file_io_dev_t>& device) : m_device(device) {}
  // A zero move from whence 1 yields the position without changing it, while SeekTo uses whence 0
  // for an absolute offset.
  uint64_t Position() override { return static_cast<uint64_t>(m_device->seek(0, 1)); }
  uint64_t Size() override { return m_device->size(); }
  void SeekTo(uint64_t offset) override { m_device->seek(static_cast<int64_t>(offset), 0); }

 private:
  boost::shared_ptr<io::file::file_io_dev_t> m_device;
};

class memory_source_t : public CPerfLogReader::source_t {
 public:
  explicit memory_source_t(const boost::shared_ptr<io::seekable_mem_dev_t>& device) : m_device(device) {}
  uint64_t Position() override { return m_device->tell(); }
  uint64_t Size() override { return m_device->size(); }
  void SeekTo(uint64_t offset) override { m_device->seek(offset); }

 private:
  boost::shared_ptr<io::seekable_mem_dev_t> m_device;
};

// Read-only, with the file's performance events off as the writer has them: in a process that records
// file events, the records of these reads would be appended to the log being read, and the walk would
// never reach its end.
boost::shared_ptr<io::file::file_io_dev_t> open_log(const std::string& path) {
  posix::file_open_params_t params;
  params.disposition = posix::file_open_existing;
  params.access = posix::file_access_read;
  params.flags = posix::file_flag_no_perf;
  return boost::make_shared<io::file::hosted_file_dev_t>(path, posix::posix_file_t::Open(path, params, 0));
}

// Reads until `size` bytes arrived or the device has no more; the count that arrived.
uint64_t read_fully(io::io_dev_t& device, char* buffer, uint64_t size) {
  // A zero-byte read is taken as the end of data, so a truncated log shows up as a short count
  // rather than an exception.
  uint64_t done = 0;
  while (done < size) {
    const size_t got = device.read(buffer + done, static_cast<size_t>(size - done));
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

CPerfEventData::CPerfEventData(const SPerfRecordHeader& header,
                               const boost::shared_ptr<cnt::array_t<char>>& payload)
    : m_header(header), m_payload(payload) {}

// An empty payload yields null instead of the array's data pointer.
const char* CPerfEventData::GetBytes() const { return m_payload->empty() ? nullptr : m_payload->data(); }

uint64_t CPerfEventData::GetSize() const { return m_payload->size(); }

CPerfLogReader::CPerfLogReader(const std::string& path) : m_path(path) {
  const boost::shared_ptr<io::file::file_io_dev_t> device = open_log(path);
  m_device = device;
  m_source.reset(new file_source_t(device));
  ReadNext();
}

CPerfLogReader::CPerfLogReader(const boost::shared_ptr<io::file::file_io_dev_t>& device)
    : m_device(device), m_source(new file_source_t(device)) {
  ReadNext();
}

CPerfLogReader::CPerfLogReader(const boost::shared_ptr<io::seekable_mem_dev_t>& device)
    : m_device(device), m_source(new memory_source_t(device)) {
  ReadNext();
}

CPerfLogReader::~CPerfLogReader() = default;

bool CPerfLogReader::ReadRecord(boost::shared_ptr<CPerfEventData>& record) {
  // Made before the lock is taken; it is resized only when a header passes both length checks.
  const boost::shared_ptr<cnt::array_t<char>> payload = boost::make_shared<cnt::array_t<char>>();
  std::lock_guard<std::mutex> lock(m_mutex);
  const uint64_t position = m_source->Position();
  const uint64_t size = m_source->Size();
  // At or past the end this returns false without moving the device, and record stays as it was.
  if (position >= size) return false;

  char bytes[kPerfRecordHeaderSize];
  bool complete = false;
  if (read_fully(*m_device, bytes, sizeof(bytes)) == sizeof(bytes)) {
    const SPerfRecordHeader header = DecodeRecordHeader(bytes);
    // This is the payload room behind the header. In a 100-byte log at position 60, left is 100 -
    // 60 - 20 = 20, so a length of 20 is read and a length of 21 ends the walk.
    const uint64_t left = size - position - kPerfRecordHeaderSize;
    // A forged length must not drive the allocation.
    if (header.length <= left && header.length <= cnt::CBufReader::CurrentMaxDataSize()) {
      payload->resize(header.length);
      complete = read_fully(*m_device, payload->data(), header.length) == header.length;
      // Only a complete record is handed out; otherwise the caller's pointer stays empty.
      if (complete) record = boost::make_shared<CPerfEventData>(header, payload);
    }
  }
  // The walk ends here for good: what follows a broken record is not a record boundary.
  if (!complete) m_source->SeekTo(size);
  return complete;
}

bool CPerfLogReader::ReadNext() {
  boost::shared_ptr<CPerfEventData> record;
  try {
    // The result is not needed: an end or a broken record leaves record empty, which clears
    // m_current.
    ReadRecord(record);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace(util::format_message("Failed to parse perf. log. Log path: \"%1\". ", m_path), e);
  }
  m_current = record;
  return m_current != nullptr;
}

bool CPerfLogReader::Rewind() {
  // This also restarts a walk that ended on a broken record. A reader built on a device that
  // started mid-stream rewinds to offset 0, not to where it began.
  m_source->SeekTo(0);
  return ReadNext();
}

boost::shared_ptr<CPerfEvent> CPerfLogReader::GetCurrentEvent() const {
  if (!m_current) return boost::shared_ptr<CPerfEvent>();
  // A new event object is built on each call from the header and the payload array.
  return boost::make_shared<CPerfEvent>(m_current->GetHeader(), *m_current->GetData());
}

boost::shared_ptr<CPerfEventData> CPerfLogReader::GetCurrentData() const { return m_current; }

uint64_t CPerfLogReader::GetSize() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Locked so that a query from another thread does not run between the position and size reads of
  // ReadRecord.
  return m_source->Size();
}

uint64_t CPerfLogReader::GetPosition() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_source->Position();
}

}  // namespace perf
