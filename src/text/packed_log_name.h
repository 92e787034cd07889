#pragma once

#include <string>

namespace util {

// A log path written inside the comma-separated log option text packs the characters that carry a
// meaning there (',', '+', '-', ...) as two-character '_' escapes and bytes from 0x80 as "_X" and
// four hex digits (the byte widened as a signed value: 0xE9 gives "_Xffe9"). Unpacking a packed text
// gives it back byte for byte.
std::string pack_log_name(const std::string& text);
// Throws exc::runtime_exc_t for an escape it does not know or that is cut short.
std::string unpack_log_name(const std::string& packed);

// Replaces '<', '>', '"', '\'' and '&' by their entities. With keep_entities an '&' that starts a piece
// up to the next ';' made only of letters, digits, '&' and ';' ("&amp;", "&nbsp;") is left as it is;
// a numeric reference ("&#38;") is not, its '&' is escaped.
std::string xml_escape(const std::string& text, bool keep_entities);
// Replaces the five entities, in any letter case, by their characters in one pass; every other piece
// from an '&' to the next ';', numeric references included, is kept as it stands.
std::string xml_unescape(const std::string& text);

}  // namespace util
