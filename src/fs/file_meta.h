#pragma once

#include <cstdint>

#include "base/byte_array.h"
#include "fs/file_attributes.h"
#include "fs/posix_acl_value.h"
#include "fs/posix_xattrs.h"
#include "io/binary_stream.h"
#include "text/utc_date_time.h"

// A value with its own valid flag; the value exists (default-initialised) either way, and readers
// look at the flag first.
template <class T>
struct valid_value_t {
  T value{};
  bool valid = false;

  void Set(const T& new_value) {
    value = new_value;
    valid = true;
  }
  bool operator==(const valid_value_t& other) const { return valid == other.valid && value == other.value; }
  bool operator!=(const valid_value_t& other) const { return !(*this == other); }
};

// What can be put back onto a file: attribute word, times, owner, group, permission bits, ACL texts,
// extended attributes and an opaque blob that nothing here fills or interprets.
class FileMeta {
 public:
  FileMeta();
  FileMeta(io::binary_stream_base_t& stream, int32_t version);

  // All three times valid.
  bool IsValid() const;
  // Drops ACL texts, owner, group, mode, extended attributes and the blob; attributes and times stay.
  void ResetSecurity();

  // The binary form; `version` 1 adds the nanoseconds of each time, and nothing in the stream
  // records it.
  void Serialize(io::binary_stream_base_t& stream, int32_t version) const;
  // A stream without extended attributes (or with an empty blob) leaves the record's own in place.
  void DeSerialize(io::binary_stream_base_t& stream, int32_t version);

  // The twelve permission bits as the decimal number whose digits are their octal digits: 0755 is
  // 755, 04755 is 4755. Decoding does not check the digits: 18 decodes to 16.
  static uint32_t EncodeMode(uint32_t bits);
  static uint32_t DecodeMode(uint32_t coded);

  valid_value_t<CFileAttributes> attributes;
  CUtcDateTime creationTime;
  CUtcDateTime modificationTime;
  CUtcDateTime accessTime;
  valid_value_t<uint64_t> uid;
  valid_value_t<uint64_t> gid;
  // Decimal-coded octal (EncodeMode).
  valid_value_t<uint32_t> mode;
  valid_value_t<PosixXattrs> xattrs;
  cnt::array_t<char> blob;
  CPosixAclValue acl;
};
