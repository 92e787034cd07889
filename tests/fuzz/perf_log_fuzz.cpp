// The performance log reader: a binary log of records (20-byte header, payload of encoded arguments)
// walked from memory, every record decoded and every argument read by its type; then the whole text
// report (restore statistics and one line per record) written from the log as a file. The walk never
// gives a record whose payload differs from its header's length or passes the log's end.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "io/mem_dev.h"
#include "perf/perf_event.h"
#include "perf/perf_event_arg.h"
#include "perf/perf_log_parser.h"
#include "perf/perf_log_reader.h"
#include "support/scoped_temp_dir.h"

namespace {

using memory_t = io::mem_dev_tt<cnt::array_t<char>>;

const scoped_temp_dir_t& Folder() {
  static const scoped_temp_dir_t folder;
  return folder;
}

void ReadArguments(const perf::CPerfEvent& event) {
  for (size_t i = 0; i < event.GetArgCount(); ++i) {
    switch (event.GetArgType(i)) {
      case perf::EPerfArgInt32:
        event.GetInt32(i);
        break;
      case perf::EPerfArgUInt64:
        event.GetUInt64(i);
        break;
      case perf::EPerfArgBool:
        event.GetBool(i);
        break;
      case perf::EPerfArgText:
        event.GetText(i);
        break;
      case perf::EPerfArgFileTime:
        event.GetFileTime(i);
        break;
      default:
        fuzz::Fail("an argument of an unknown type was decoded");
    }
  }
}

void Walk(const std::string& bytes) {
  const auto device =
      boost::make_shared<memory_t>(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
  perf::CPerfLogReader reader(device);
  uint64_t walked = 0;
  for (auto data = reader.GetCurrentData(); data; data = reader.GetCurrentData()) {
    fuzz::Check(data->GetSize() == data->GetHeader().length, "a payload of another length than its header's");
    walked += perf::kPerfRecordHeaderSize + data->GetSize();
    fuzz::Check(walked <= bytes.size(), "records past the end of the log");
    ReadArguments(*reader.GetCurrentEvent());
    reader.ReadNext();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Walk(bytes);

  const std::string log = Folder().file("perf.log");
  std::ofstream(log, std::ios::binary | std::ios::trunc) << bytes;
  try {
    perf::ParsePerfLog(log, Folder().file("report/perf.txt"));
  } catch (const std::exception&) {
  }
  return 0;
}
