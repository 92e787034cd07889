#pragma once

#include <string>

namespace util {

// A log path written inside the comma-separated log option text packs the characters that carry a
// meaning there (',', '+', '-', ...) as two-character '_' escapes and bytes from 0x80 as "_X" and
// four hex digits. Throws exc::runtime_exc_t for an escape it does not know or that is cut short.
std::string unpack_log_name(const std::string& packed);

}  // namespace util
