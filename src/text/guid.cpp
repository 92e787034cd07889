/*
 * Converts the 16-byte GUID between libuuid's RFC 4122 byte order, its 36-character text, wide
 * text, the Windows GUID layout and raw buffers. GUID holds the RFC bytes, and its copying,
 * comparing and null checks all go through libuuid calls on them. The strict text reader strips
 * optional braces, checks the length and hands the rest to uuid_parse. windows_guid_from_string
 * instead reads the Windows fields with string streams and checks nothing. guid_from_windows_bytes
 * and guid_to_windows_bytes move between the Windows layout and the RFC bytes, and the buffer
 * readers and writers wrap them after a 16-byte size check.
 */
#include "text/guid.h"

#include <cstring>
#include <sstream>

#include "base/byte_array.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc_with_stack.h"
#include "logging/standard_sections.h"
#include "text/format_text.h"
#include "text/multibyte_text.h"
#include "text/number_text.h"

GUID::GUID() { uuid_clear(bytes); }

GUID::GUID(const std::string& text) {
  uuid_clear(bytes);
  util::guid_from_string(*this, text);
}

GUID::GUID(const GUID& other) { uuid_copy(bytes, other.bytes); }

GUID& GUID::operator=(const GUID& other) {
  uuid_copy(bytes, other.bytes);
  return *this;
}

// Goes through guid_from_windows_bytes, so the numbers are stored as RFC bytes, most significant
// byte first.
GUID& GUID::operator=(const util::windows_guid_t& other) {
  *this = util::guid_from_windows_bytes(other);
  return *this;
}

bool GUID::operator==(const GUID& other) const { return uuid_compare(bytes, other.bytes) == 0; }

bool GUID::operator!=(const GUID& other) const { return uuid_compare(bytes, other.bytes) != 0; }

bool GUID::operator<(const GUID& other) const { return uuid_compare(bytes, other.bytes) < 0; }

bool GUID::operator>(const GUID& other) const { return uuid_compare(bytes, other.bytes) > 0; }

std::string GUID::ToString() const { return util::guid_to_braced_string(*this); }

namespace util {

GUID guid_null() { return GUID(); }

bool guid_is_null(const GUID& guid) { return guid == GUID(); }

namespace {

// Each brace is tested on its own: "{x}", "{x" and "x}" all give "x", "{}" gives the empty text,
// and a one-character text such as "{" is returned unchanged.
std::string strip_braces(const std::string& text) {
  std::string bare = text;
  if (bare.size() > 1) {
    if (bare.front() == '{') {
      bare.erase(0, 1);
    }
    if (!bare.empty() && bare.back() == '}') {
      bare.pop_back();
    }
  }
  return bare;
}

// The size is printed as %1 of the given format, so 15 bytes give "... invalid size of the
// specified data (15).".
void check_size(const char* format, size_t size) {
  if (size != 16) {
    throw exc::CRuntimeExcWithStack(
        exc::format_keeping_errno(format, util::to_string(static_cast<unsigned long>(size))));
  }
}

const char kParseSizeFormat[] = "Failed to parse GUID value: invalid size of the specified data (%1).";
const char kComposeSizeFormat[] = "Failed to compose GUID value: invalid size of the specified data (%1).";

std::string unparse(const GUID& guid) {
  // Room for the 36 characters plus the terminating NUL that uuid_unparse_lower writes.
  char text[37] = {};
  uuid_unparse_lower(guid.bytes, text);
  return std::string(text);
}

}  // namespace

GUID guid_create() {
  try {
    GUID guid;
    uuid_generate(guid.bytes);
    return guid;
  } catch (const std::exception& e) {
    // Any std::exception from the block is rethrown with "Failed to create GUID." added; the other
    // wrappers in this file follow the same pattern with their own messages.
    exc::rethrow_with_message("Failed to create GUID.", e);
  }
}

GUID& guid_generate(GUID& guid) {
  try {
    uuid_generate(guid.bytes);
    return guid;
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to create GUID.", e);
  }
}

std::string guid_to_string(const GUID& guid) {
  try {
    return unparse(guid);
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert GUID to AString.", e);
  }
}

std::string guid_to_braced_string(const GUID& guid) {
  try {
    return "{" + unparse(guid) + "}";
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert GUID to AString.", e);
  }
}

void guid_from_string(GUID& guid, const std::string& text) {
  try {
    const std::string bare = strip_braces(text);
    // The text is parsed into a local uuid_t and copied only after success, so a failed parse
    // leaves the caller's GUID as it was.
    uuid_t parsed;
    // uuid_parse reads a zero-terminated text, so a NUL inside would hide what follows it.
    if (bare.size() != 36 || uuid_parse(bare.c_str(), parsed) != 0) {
      throw exc::CRuntimeExcWithStack(util::format_text("Failed to convert [%1] to UUID.", text));
    }
    uuid_copy(guid.bytes, parsed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to convert AString to GUID.", e);
  }
}

std::wstring guid_to_braced_wstring(const GUID& guid) {
  try {
    return multibyte_to_unicode("{" + unparse(guid) + "}");
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert GUID to WString.", e);
  }
}

void guid_from_wstring(GUID& guid, const std::wstring& text) {
  try {
    guid_from_string(guid, unicode_to_multibyte(text));
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert WString to GUID.", e);
  }
}

GUID& guid_from_string_or_null(GUID& guid, const std::string& text) {
  // The GUID is cleared before the try and again in the catch, so any failure ends with the null
  // GUID whatever the argument held; on success guid_from_string overwrites all 16 bytes.
  uuid_clear(guid.bytes);
  try {
    guid_from_string(guid, text);
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception(
        util::format_text("Failed to convert [%1] to UUID. Empty UUID is returned.", text), e);
    uuid_clear(guid.bytes);
  }
  return guid;
}

windows_guid_t windows_guid_from_string(const std::string& text) {
  // Zero-initialised so that fields the stream never reaches stay zero.
  windows_guid_t result{};
  // std::hex stays set for the three number reads: "{01234567-89ab-cdef-0011-223344556677}" gives
  // Data1 0x01234567, Data2 0x89ab and Data3 0xcdef.
  std::istringstream in(strip_braces(text));
  in >> std::hex;
  // hyphen only swallows one separator character; its value is never checked, so any character is
  // accepted in that position.
  char hyphen = 0;
  in >> result.Data1 >> hyphen >> result.Data2 >> hyphen >> result.Data3 >> hyphen;
  for (int i = 0; i < 8; ++i) {
    // Two characters are taken one at a time, skipping white space, and read in a separate stream
    // so that one byte never takes more than two digits: "00" and then "11" fill Data4[0] and
    // Data4[1]. Once the main stream has failed, both characters stay NUL and the byte reads as 0.
    char digits[2] = {0, 0};
    in >> digits[0] >> digits[1];
    std::istringstream byte_in(std::string(digits, 2));
    uint16_t value = 0;
    byte_in >> std::hex >> value;
    result.Data4[i] = static_cast<unsigned char>(value & 0xFF);
    // Skips the separator between the fourth and fifth groups, which comes after Data4[1].
    if (i == 1) in >> hyphen;
  }
  return result;
}

GUID guid_from_windows_bytes(const windows_guid_t& bytes) {
  GUID guid;
  // Shifting the numbers, rather than copying their memory, writes them most significant byte
  // first on every host: Data1 0x01234567 gives bytes 01 23 45 67.
  guid.bytes[0] = static_cast<unsigned char>(bytes.Data1 >> 24);
  guid.bytes[1] = static_cast<unsigned char>(bytes.Data1 >> 16);
  guid.bytes[2] = static_cast<unsigned char>(bytes.Data1 >> 8);
  guid.bytes[3] = static_cast<unsigned char>(bytes.Data1);
  guid.bytes[4] = static_cast<unsigned char>(bytes.Data2 >> 8);
  guid.bytes[5] = static_cast<unsigned char>(bytes.Data2);
  guid.bytes[6] = static_cast<unsigned char>(bytes.Data3 >> 8);
  guid.bytes[7] = static_cast<unsigned char>(bytes.Data3);
  std::memcpy(guid.bytes + 8, bytes.Data4, 8);
  return guid;
}

windows_guid_t guid_to_windows_bytes(const GUID& guid) {
  const unsigned char* b = guid.bytes;
  windows_guid_t result{};
  // Inverse of guid_from_windows_bytes: bytes 01 23 45 67 give Data1 0x01234567 on any host.
  result.Data1 = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                 (static_cast<uint32_t>(b[2]) << 8) | b[3];
  result.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  result.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(result.Data4, b + 8, 8);
  return result;
}

GUID guid_from_bytes(const void* bytes, size_t count) {
  check_size(kParseSizeFormat, count);
  windows_guid_t layout{};
  // The buffer is copied into the struct's memory, so its numbers are read in host byte order: on
  // a little-endian host, bytes 67 45 23 01 give Data1 0x01234567 and RFC bytes 01 23 45 67.
  std::memcpy(&layout, bytes, sizeof layout);
  return guid_from_windows_bytes(layout);
}

GUID guid_from_raw_bytes(const void* bytes, size_t count) {
  check_size(kParseSizeFormat, count);
  GUID guid;
  // Copied as it is, so the buffer must already be in RFC byte order.
  std::memcpy(guid.bytes, bytes, 16);
  return guid;
}

void guid_to_bytes(const GUID& guid, void* buffer, size_t size) {
  check_size(kComposeSizeFormat, size);
  const windows_guid_t layout = guid_to_windows_bytes(guid);
  // The struct's memory is written out, so the three numbers land in host byte order.
  std::memcpy(buffer, &layout, sizeof layout);
}

void guid_to_raw_bytes(const GUID& guid, void* buffer, size_t size) {
  check_size(kComposeSizeFormat, size);
  std::memcpy(buffer, guid.bytes, 16);
}

void guid_store_bytes(const GUID& guid, cnt::array_t<char, std::allocator<char>>& bytes) {
  // Resizing first gives guid_to_bytes the 16 bytes its size check demands, whatever the container
  // held before.
  bytes.resize(16);
  guid_to_bytes(guid, bytes.data(), bytes.size());
}

void guid_store_bytes(const GUID& guid, std::vector<unsigned char>& bytes) {
  bytes.resize(16);
  guid_to_bytes(guid, bytes.data(), bytes.size());
}

void guid_append_bytes(const GUID& guid, std::vector<unsigned char>& bytes) {
  // Fixed positions rather than the struct's memory: RFC bytes 01 23 45 67 89 ab cd ef ... are
  // appended as 67 45 23 01 ab 89 ef cd ..., and earlier contents are kept.
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (const int index : kOrder) bytes.push_back(guid.bytes[index]);
}

}  // namespace util
