// GUID text: a text that parses names a GUID whose written forms parse back to it, and a refused
// text leaves the GUID as it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "text/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  GUID guid = util::guid_create();
  const GUID before = guid;
  try {
    util::guid_from_string(guid, text);
  } catch (const std::exception&) {
    fuzz::Check(guid == before, "a refused GUID text changed the GUID", text);
    GUID fallback;
    util::guid_from_string_or_null(fallback, text);
    fuzz::Check(util::guid_is_null(fallback), "guid_from_string_or_null of a refused text is not null", text);
    return 0;
  }
  for (const std::string& written : {util::guid_to_string(guid), util::guid_to_braced_string(guid)}) {
    GUID again;
    util::guid_from_string(again, written);
    fuzz::Check(again == guid, "GUID round trip", text + " -> " + written);
  }
  // The Windows layout holds the same 16 bytes.
  fuzz::Check(util::guid_from_windows_bytes(util::guid_to_windows_bytes(guid)) == guid,
              "Windows layout round trip", text);
  util::windows_guid_from_string(text);
  return 0;
}
