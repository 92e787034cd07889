/*
 * Each wide result is built by running the narrow formatter or splitter and decoding its text with
 * the strict util::utf8_to_unicode. Wide inputs are first encoded with unicode_to_utf8. The narrow
 * helpers therefore decide the exact characters. The decoder throws exc::runtime_exc_t if a narrow
 * result is not well-formed UTF-8.
 */
#include "text/wide_forms.h"

#include <sstream>

#include "text/hex_text.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

namespace {

// Fixed notation makes precision the count of digits after the point: (2.5, 3) gives "2.500" and
// (1.0, 0) gives "1".
template <typename T>
std::wstring fixed_wide(T value, int precision) {
  std::ostringstream stream;
  stream.setf(std::ios::fixed, std::ios::floatfield);
  stream.precision(precision);
  stream << value;
  return utf8_to_unicode(stream.str());
}

}  // namespace

// The narrow text is ASCII digits here, so each byte decodes to one wide character.
std::wstring to_wide_string(signed char value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(short value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(int value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(long value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(unsigned char value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(unsigned short value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(unsigned int value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(unsigned long value) { return utf8_to_unicode(to_string(value)); }
std::wstring to_wide_string(double value, int precision) { return fixed_wide(value, precision); }
std::wstring to_wide_string(float value, int precision) { return fixed_wide(value, precision); }

std::wstring to_wide_hex(unsigned char value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(signed char value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(unsigned short value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(short value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(unsigned int value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(int value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(unsigned long value) { return utf8_to_unicode(to_hex(value)); }
std::wstring to_wide_hex(long value) { return utf8_to_unicode(to_hex(value)); }

std::wstring to_wide_hex_compact(unsigned char value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(signed char value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(unsigned short value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(short value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(unsigned int value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(int value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(unsigned long value) { return utf8_to_unicode(to_hex_compact(value)); }
std::wstring to_wide_hex_compact(long value) { return utf8_to_unicode(to_hex_compact(value)); }

// The UTF-8 form is concatenated and decoded once. A count of 0 or less leaves the stream empty,
// and empty input decodes to empty text.
std::wstring repeat(const std::wstring& text, int count) {
  const std::string utf8 = unicode_to_utf8(text);
  std::ostringstream stream;
  for (int i = 0; i < count; ++i) {
    stream << utf8;
  }
  return utf8_to_unicode(stream.str());
}

void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out,
           bool keep_empty) {
  std::vector<std::string> tokens;
  // The narrow split sees UTF-8 bytes for both text and delimiters.
  split(unicode_to_utf8(text), unicode_to_utf8(delimiters), tokens, keep_empty);
  // out is cleared only once the narrow split has returned; if a token then fails to decode, out
  // keeps the tokens decoded before it.
  out.clear();
  for (const std::string& token : tokens) {
    out.push_back(utf8_to_unicode(token));
  }
}

void split(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out) {
  // Empty tokens are kept.
  split(text, delimiters, out, true);
}

boost::shared_ptr<std::vector<std::wstring>> split_shared(const std::wstring& text,
                                                          const std::wstring& delimiters) {
  // Allocated before splitting; if the split throws, the shared pointer releases the vector.
  boost::shared_ptr<std::vector<std::wstring>> tokens(new std::vector<std::wstring>());
  split(text, delimiters, *tokens, true);
  return tokens;
}

}  // namespace util
