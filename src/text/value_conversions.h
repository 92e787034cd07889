// Typed values read from text (util::convert_from_string) and small value-to-text helpers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/byte_array.h"
#include "text/checked_cast.h"

class GUID;

namespace util {

// On success `out` holds the value read; on failure the reader's exception propagates and `out` is
// unchanged. Narrower integers are the full reading narrowed with util::checked_cast ("4294967301"
// is refused for an int, never read as its low 32 bits). uint64_t, float and double use the lenient
// stream readers (0 when the text holds no number); the signed 64-bit reader refuses only "".
void convert_from_string(const std::string& text, std::string& out);
void convert_from_string(const std::string& text, bool& out);
void convert_from_string(const std::string& text, int& out);
void convert_from_string(const std::string& text, short& out);
void convert_from_string(const std::string& text, std::int64_t& out);
void convert_from_string(const std::string& text, unsigned int& out);
void convert_from_string(const std::string& text, unsigned char& out);
void convert_from_string(const std::string& text, unsigned short& out);
void convert_from_string(const std::string& text, std::uint64_t& out);
void convert_from_string(const std::string& text, float& out);
void convert_from_string(const std::string& text, double& out);
void convert_from_string(const std::string& text, GUID& out);
// Hex text decoded into a new array; the array `out` held before is released.
void convert_from_string(const std::string& text, boost::shared_ptr<cnt::array_t<char>>& out);

// "true" or "false".
std::string to_string(bool value);
std::string ulong_to_string(unsigned long value);

// Rounded half up to `decimals` decimals (not rounded at all for 0), then printed as "%g" would
// (six significant digits): (1.25, 1) gives "1.3", (1.005, 2) gives "1" since 1.005 * 100 is
// 100.49999999999999. NaN prints as "0".
std::string float_to_string(double value, unsigned int decimals);
std::string float_to_string(float value, unsigned int decimals);

// The items joined with ", ", each within "{" and "}" when braces is set. Wide items go through the
// locale's multibyte form.
std::string format_list(const std::vector<std::string>& items, bool braces);
std::string format_list(const std::vector<std::wstring>& items, bool braces);
std::string format_list(const std::set<std::string>& items, bool braces);

// Two lower-case digits per byte, bytes separated by one blank.
std::string to_string(const cnt::array_t<char>& bytes);
std::string to_string(const boost::shared_ptr<cnt::array_t<char>>& bytes);

// The braced GUID text.
std::string to_string(const GUID& guid);

// 1 "DataBlockArea", 2 "SparseDataArea", 3 "UnchangedArea", 4 "ErrorArea"; any other type throws
// exc::runtime_exc_t "Unknown area type: [<type>]".
std::string area_type_name(int type);

}  // namespace util
