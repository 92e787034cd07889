#include "text/from_string.h"

#include <cstring>

#include "text/guid.h"

namespace util {

template <>
GUID FromString<GUID>(const std::string& text) {
  // windows_guid_t is laid out as the bytes are meant: its numbers in host byte order, then the eight
  // bytes in text order.
  const windows_guid_t fields = windows_guid_from_string(text);
  GUID guid;
  std::memcpy(guid.bytes, &fields, sizeof guid.bytes);
  return guid;
}

}  // namespace util
