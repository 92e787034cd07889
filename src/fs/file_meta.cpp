/*
 * Writes FileMeta as a binary record and reads it back, and converts permission bits to and from
 * their decimal-coded form. Both directions walk the fields in one fixed order: attribute word,
 * the three times, owner, group, mode, ACL, extended attributes, blob. Each flagged field is a
 * 32-bit flag followed by its value. A reader must pass the version the writer used, and any
 * stream failure is rethrown with a trace naming the direction.
 */
#include "fs/file_meta.h"

#include <exception>

#include "exc/rethrow.h"
#include "text/checked_cast.h"

namespace {

// Stored records hold 1 for a set flag; anything else counts as clear.
bool ReadValidFlag(io::binary_stream_base_t& stream) {
  uint32_t flag = 0;
  stream >> flag;
  return flag == 1;
}

// Writes exactly 0 or 1 as a 32-bit word, the form ReadValidFlag expects.
void WriteFlag(io::binary_stream_base_t& stream, bool flag) { stream << static_cast<uint32_t>(flag ? 1 : 0); }

}  // namespace

FileMeta::FileMeta() = default;

FileMeta::FileMeta(io::binary_stream_base_t& stream, int32_t version) { DeSerialize(stream, version); }

bool FileMeta::IsValid() const {
  return creationTime.IsValid() && modificationTime.IsValid() && accessTime.IsValid();
}

void FileMeta::ResetSecurity() {
  acl = CPosixAclValue();
  mode.valid = false;
  uid.valid = false;
  gid.valid = false;
  xattrs.valid = false;
  blob.clear();
}

void FileMeta::Serialize(io::binary_stream_base_t& stream, int32_t version) const {
  try {
    WriteFlag(stream, attributes.valid);
    attributes.value.Serialize(stream);
    creationTime.Serialize(stream, version);
    modificationTime.Serialize(stream, version);
    accessTime.Serialize(stream, version);
    WriteFlag(stream, uid.valid);
    // The value follows its flag even when not valid, so DeSerialize can read every such field
    // without looking at the flag first.
    stream << uid.value;
    WriteFlag(stream, gid.valid);
    stream << gid.value;
    WriteFlag(stream, mode.valid);
    stream << mode.value;
    acl.Serialize(stream);
    WriteFlag(stream, xattrs.valid);
    // Here the flag decides the layout: a clear flag writes no value, and DeSerialize reads a
    // value only after a nonzero flag.
    if (xattrs.valid) xattrs.value.Serialize(stream);
    stream << util::checked_cast<uint32_t>(static_cast<uint64_t>(blob.size()));
    if (!blob.empty()) stream.write_exact(blob.data(), blob.size());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize file metadata.", e);
  }
}

void FileMeta::DeSerialize(io::binary_stream_base_t& stream, int32_t version) {
  try {
    attributes.valid = ReadValidFlag(stream);
    attributes.value.DeSerialize(stream);
    creationTime.DeSerialize(stream, version);
    modificationTime.DeSerialize(stream, version);
    accessTime.DeSerialize(stream, version);
    uid.valid = ReadValidFlag(stream);
    stream >> uid.value;
    gid.valid = ReadValidFlag(stream);
    stream >> gid.value;
    mode.valid = ReadValidFlag(stream);
    stream >> mode.value;
    acl.DeSerialize(stream);
    uint32_t has_xattrs = 0;
    stream >> has_xattrs;
    if (has_xattrs != 0) {
      xattrs.value.DeSerialize(stream);
      xattrs.valid = true;
    }
    uint32_t blob_length = 0;
    stream >> blob_length;
    if (blob_length != 0) {
      // The bytes go into a fresh array that is then swapped in, so the record's blob changes only
      // after the whole length was read.
      cnt::array_t<char> read_blob;
      io::read_exact_bytes(stream, read_blob, blob_length);
      blob.swap(read_blob);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to deserialize file metadata.", e);
  }
}

uint32_t FileMeta::EncodeMode(uint32_t bits) {
  uint32_t coded = 0;
  uint32_t position = 1;
  // Four octal digits of three bits each: 0640 gives 0*1 + 4*10 + 6*100 = 640.
  for (int k = 0; k < 4; ++k) {
    coded += ((bits >> (3 * k)) & 7) * position;
    position *= 10;
  }
  return coded;
}

uint32_t FileMeta::DecodeMode(uint32_t coded) {
  uint32_t bits = 0;
  uint32_t position = 1;
  // Stops when no digits remain: 640 gives 0*1 + 4*8 + 6*64 = 416, which is 0640.
  for (; coded != 0; coded /= 10) {
    bits += (coded % 10) * position;
    position *= 8;
  }
  return bits;
}
