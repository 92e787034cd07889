// The binary forms of file metadata read from a stream: FileInfo, FileMeta (both versions),
// CPosixAclValue, PosixXattrs and CFileAttributes. The first byte picks the record. A record that
// is read writes bytes that read back to an equal record.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/byte_array.h"
#include "fs/file_attributes.h"
#include "fs/file_info.h"
#include "fs/file_meta.h"
#include "fs/posix_acl_value.h"
#include "fs/posix_xattrs.h"
#include "fuzz_support.h"
#include "io/mem_stream.h"

namespace {

using stream_t = io::mem_stream_tt<cnt::array_t<char>>;

std::string Bytes(const stream_t& stream) {
  const auto buffer = stream.get_buffer();
  return std::string(buffer->begin(), buffer->end());
}

// Read from the input; if that succeeds, write, read the written bytes and write again: both writes
// must be the same bytes.
template <class Record, class Read, class Write>
void RoundTrip(const std::string& bytes, Read read, Write write) {
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
  Record record;
  try {
    read(record, in);
  } catch (const std::exception&) {
    return;
  }
  stream_t first;
  write(record, first);
  stream_t back(first.get_buffer());
  Record again;
  read(again, back);
  stream_t second;
  write(again, second);
  fuzz::Check(Bytes(first) == Bytes(second), "metadata binary round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const int32_t version = (pick & 0x80) ? 1 : 0;
  const std::string bytes = input.TakeRest();
  switch (pick % 5) {
    case 0:
      RoundTrip<FileInfo>(
          bytes, [&](FileInfo& r, stream_t& s) { r.DeSerialize(s, version); },
          [&](const FileInfo& r, stream_t& s) { r.Serialize(s, version); });
      break;
    case 1:
      RoundTrip<FileMeta>(
          bytes, [&](FileMeta& r, stream_t& s) { r.DeSerialize(s, version); },
          [&](const FileMeta& r, stream_t& s) { r.Serialize(s, version); });
      break;
    case 2:
      RoundTrip<CPosixAclValue>(
          bytes, [](CPosixAclValue& r, stream_t& s) { r.DeSerialize(s); },
          [](const CPosixAclValue& r, stream_t& s) { r.Serialize(s); });
      break;
    case 3:
      RoundTrip<PosixXattrs>(
          bytes, [](PosixXattrs& r, stream_t& s) { r.DeSerialize(s); },
          [](const PosixXattrs& r, stream_t& s) { r.Serialize(s); });
      break;
    default:
      RoundTrip<CFileAttributes>(
          bytes, [](CFileAttributes& r, stream_t& s) { r.DeSerialize(s); },
          [](const CFileAttributes& r, stream_t& s) { r.Serialize(s); });
      break;
  }
  return 0;
}
