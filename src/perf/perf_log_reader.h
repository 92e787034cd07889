#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/byte_array.h"
#include "perf/perf_record_header.h"

namespace io {
class io_dev_t;
class seekable_mem_dev_t;
namespace file {
class file_io_dev_t;
}  // namespace file
}  // namespace io

namespace perf {

class CPerfEvent;

// One raw record: the header as read and exactly the payload bytes.
class CPerfEventData {
 public:
  CPerfEventData(const SPerfRecordHeader& header, const boost::shared_ptr<cnt::array_t<char>>& payload);

  const SPerfRecordHeader& GetHeader() const { return m_header; }
  boost::shared_ptr<cnt::array_t<char>> GetData() const { return m_payload; }
  // Null when the payload is empty.
  const char* GetBytes() const;
  uint64_t GetSize() const;

 private:
  SPerfRecordHeader m_header;
  boost::shared_ptr<cnt::array_t<char>> m_payload;
};

// Walks a performance log record by record, keeping one current record. The log has the writer's
// layout (records of a 20-byte header and the payload, host byte order, no file header), so it must
// be read on a machine of the writer's byte order.
//
// A log is outside input: a record whose header is cut short, whose payload is shorter than its
// length, or whose length exceeds the bytes left in the log or the agent option BufReaderMaxDataSize
// (as cnt::CBufReader takes it; both checked before anything is allocated) ends the walk like the end
// of the file. Once the walk has ended it stays ended until Rewind.
//
// One thread walks a reader; GetSize and GetPosition may be asked from another thread meanwhile.
class CPerfLogReader {
 public:
  // Opens the file read-only (an existing file only; the device layer's exception propagates) with
  // its performance events off, then reads the first record.
  explicit CPerfLogReader(const std::string& path);
  // Reads from the device's current position on.
  explicit CPerfLogReader(const boost::shared_ptr<io::file::file_io_dev_t>& device);
  explicit CPerfLogReader(const boost::shared_ptr<io::seekable_mem_dev_t>& device);
  ~CPerfLogReader();
  CPerfLogReader(const CPerfLogReader&) = delete;
  CPerfLogReader& operator=(const CPerfLogReader&) = delete;

  // Makes the next record current; false, with no current record, at the end. A device failure is
  // rethrown with the trace entry "Failed to parse perf. log. Log path: "<path>". " and leaves the
  // current record as it was.
  bool ReadNext();
  // Back to the first record.
  bool Rewind();
  // The current record decoded anew on every call; empty without a current record.
  boost::shared_ptr<CPerfEvent> GetCurrentEvent() const;
  boost::shared_ptr<CPerfEventData> GetCurrentData() const;
  uint64_t GetSize();
  uint64_t GetPosition();

  // The position and size of the two kinds of seekable device, behind one face.
  class source_t;

 private:
  bool ReadRecord(boost::shared_ptr<CPerfEventData>& record);

  boost::shared_ptr<io::io_dev_t> m_device;
  std::unique_ptr<source_t> m_source;
  std::string m_path;
  boost::shared_ptr<CPerfEventData> m_current;
  std::mutex m_mutex;
};

}  // namespace perf
