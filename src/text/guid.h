// The system's 128-bit identifier: 16 bytes in RFC 4122 order (libuuid's uuid_t), printed as 36
// lower-case characters, mostly within "{" and "}".
#pragma once

#include <string>

#include <uuid/uuid.h>

class GUID {
 public:
  // The null GUID.
  GUID();
  // Parses the text as util::guid_from_string does; throws on failure.
  explicit GUID(const std::string& text);
  GUID(const GUID& other);
  GUID& operator=(const GUID& other);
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

// The 36-character form, and the same within "{" and "}".
std::string guid_to_string(const GUID& guid);
std::string guid_to_braced_string(const GUID& guid);

// One leading "{" and one trailing "}" are dropped (each on its own) from a text longer than one
// character; the rest must be the 36-character form, digits of either case. On failure throws
// exc::CRuntimeExcWithStack "Failed to convert [<text>] to UUID." with the trace entry "Failed to
// convert AString to GUID." and leaves the GUID unchanged.
void guid_from_string(GUID& guid, const std::string& text);

}  // namespace util
