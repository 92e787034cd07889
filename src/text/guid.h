// The system's 128-bit identifier: 16 bytes in RFC 4122 order (libuuid's uuid_t), printed as 36
// lower-case characters, mostly within "{" and "}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <uuid/uuid.h>

namespace cnt {
template <class T, class Alloc>
class array_t;
}  // namespace cnt

namespace util {

// The layout of the Windows GUID structure: the first three groups as numbers in host byte order,
// the last two as bytes in text order. Other systems exchange GUIDs in it.
struct windows_guid_t {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  unsigned char Data4[8];
};

static_assert(sizeof(windows_guid_t) == 16, "the Windows GUID layout is 16 bytes");

}  // namespace util

class GUID {
 public:
  // The null GUID.
  GUID();
  // Parses the text as util::guid_from_string does; throws on failure.
  explicit GUID(const std::string& text);
  GUID(const GUID& other);
  GUID& operator=(const GUID& other);
  GUID& operator=(const util::windows_guid_t& other);
  ~GUID() = default;

  // Lexicographic over the 16 bytes.
  bool operator==(const GUID& other) const;
  bool operator!=(const GUID& other) const;
  bool operator<(const GUID& other) const;
  bool operator>(const GUID& other) const;

  // The braced form.
  std::string ToString() const;

  uuid_t bytes;
};

namespace util {

GUID guid_null();
bool guid_is_null(const GUID& guid);

// New GUIDs from libuuid: random-based when the random device opens, else time-based.
GUID guid_create();
GUID& guid_generate(GUID& guid);

// The 36-character form, and the same within "{" and "}".
std::string guid_to_string(const GUID& guid);
std::string guid_to_braced_string(const GUID& guid);
std::wstring guid_to_braced_wstring(const GUID& guid);

// One leading "{" and one trailing "}" are dropped (each on its own) from a text longer than one
// character; the rest must be the 36-character form, digits of either case. On failure throws
// exc::CRuntimeExcWithStack "Failed to convert [<text>] to UUID." with the trace entry "Failed to
// convert AString to GUID." and leaves the GUID unchanged.
void guid_from_string(GUID& guid, const std::string& text);
// Through the locale's multibyte text; failures gain "Failed to convert WString to GUID.".
void guid_from_wstring(GUID& guid, const std::wstring& text);
// Never throws for bad text: a warning on the log, then the null GUID.
GUID& guid_from_string_or_null(GUID& guid, const std::string& text);
// Reads the Windows layout straight from text without checking it: malformed text leaves the fields
// it could not read at what the stream stored (zero when nothing), and nothing is reported.
windows_guid_t windows_guid_from_string(const std::string& text);

GUID guid_from_windows_bytes(const windows_guid_t& bytes);
windows_guid_t guid_to_windows_bytes(const GUID& guid);

// The byte count must be 16, else exc::CRuntimeExcWithStack "Failed to parse GUID value: invalid
// size of the specified data (<count>)." (or "Failed to compose ..." for the writers) and the target
// is untouched. The plain forms take the Windows layout, the raw forms the RFC 4122 bytes.
GUID guid_from_bytes(const void* bytes, size_t count);
GUID guid_from_raw_bytes(const void* bytes, size_t count);
void guid_to_bytes(const GUID& guid, void* buffer, size_t size);
void guid_to_raw_bytes(const GUID& guid, void* buffer, size_t size);
// Exactly 16 bytes of the Windows layout, replacing the earlier contents.
void guid_store_bytes(const GUID& guid, cnt::array_t<char, std::allocator<char>>& bytes);
void guid_store_bytes(const GUID& guid, std::vector<unsigned char>& bytes);
// Appends the 16 bytes of the Windows layout as every host writes them on the wire: RFC bytes 0-3
// reversed, 4-5 and 6-7 swapped, 8-15 unchanged, whatever the host's byte order.
void guid_append_bytes(const GUID& guid, std::vector<unsigned char>& bytes);

}  // namespace util
