// Wide-text entry points of narrow operations: the same number, hex and list texts, character for
// character, as wide text.
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace util {

// Decimal numbers; 8-bit values as numbers, never as characters.
std::wstring to_wide_string(signed char value);
std::wstring to_wide_string(short value);
std::wstring to_wide_string(int value);
std::wstring to_wide_string(long value);
std::wstring to_wide_string(unsigned char value);
std::wstring to_wide_string(unsigned short value);
std::wstring to_wide_string(unsigned int value);
std::wstring to_wide_string(unsigned long value);
// Fixed notation with `precision` decimals.
std::wstring to_wide_string(double value, int precision);
std::wstring to_wide_string(float value, int precision);

// util::to_hex and util::to_hex_compact as wide text.
std::wstring to_wide_hex(unsigned char value);
std::wstring to_wide_hex(signed char value);
std::wstring to_wide_hex(unsigned short value);
std::wstring to_wide_hex(short value);
std::wstring to_wide_hex(unsigned int value);
std::wstring to_wide_hex(int value);
std::wstring to_wide_hex(unsigned long value);
std::wstring to_wide_hex(long value);
std::wstring to_wide_hex_compact(unsigned char value);
std::wstring to_wide_hex_compact(signed char value);
std::wstring to_wide_hex_compact(unsigned short value);
std::wstring to_wide_hex_compact(short value);
std::wstring to_wide_hex_compact(unsigned int value);
std::wstring to_wide_hex_compact(int value);
std::wstring to_wide_hex_compact(unsigned long value);
std::wstring to_wide_hex_compact(long value);

// `text` `count` times in a row; a count of 0 or less gives empty text.
std::wstring repeat(const std::wstring& text, int count);

// As the narrow split (a delimiter ending the text gives no empty token after it), but `out` is
// cleared first. Delimiters are compared as UTF-8 bytes, so they should be ASCII characters.
void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out,
           bool keep_empty);
void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out);
// The tokens, empty ones kept, in a new shared vector.
boost::shared_ptr<std::vector<std::wstring>> split_shared(const std::wstring& text,
                                                          const std::wstring& delimiters);

}  // namespace util
