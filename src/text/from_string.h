// Values read from their text form with a string stream, the way the API records carry them.
#pragma once

#include <string>

class GUID;

namespace util {

template <class T>
T FromString(const std::string& text);

// The Windows GUID text: a leading "{" and then a trailing "}" are dropped from a text longer than one
// character; then a 32-bit and two 16-bit hexadecimal numbers, each followed by one skipped character,
// fill bytes 0-3, 4-5 and 6-7 in host byte order, and eight two-digit bytes fill bytes 8-15 (one more
// character skipped after the second). Nothing is checked: what could not be read stays zero.
template <>
GUID FromString<GUID>(const std::string& text);

}  // namespace util
