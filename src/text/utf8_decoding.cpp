/*
 * Decodes UTF-8 into wide text with one code point per element, and converts between wide text and
 * UTF-16 through the utf8 library. The decoding first counts characters with a strict shape check.
 * utf8_to_unicode relies on that count having accepted every sequence, so its decoding loop reads
 * continuation bytes with no bounds tests of its own. The UTF-16 conversions pass through a UTF-8
 * string, and utf16_to_unicode ends in the strict decoder.
 */
#include "text/utf8_decoding.h"

#include <cstring>
#include <iterator>

#include <utf8.h>

#include "exc/runtime_exc.h"
#include "text/format_message.h"
#include "text/unicode_to_utf8.h"

namespace util {

namespace {

// The %1 placeholder receives the whole source string when the decoder throws.
const char kDecodeFailed[] =
    "Multibyte UTF8 string cannot be converted to unicode string. Source string: [%1].";

// Length of the sequence that starts with this lead byte, 0 for a byte that cannot lead.
int sequence_length(unsigned char lead) {
  // Lead byte shapes are 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx; a continuation byte 10xxxxxx
  // or a byte from 0xF8 up gives 0. Example: 0xE2 & 0xF0 is 0xE0, so 3.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::size_t utf8_character_count(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < size; ++count) {
    const int length = sequence_length(bytes[pos]);
    // Testing the length against size - pos before touching continuation bytes keeps a sequence
    // cut by the end from being read past the buffer; size - pos cannot wrap because pos < size.
    if (length == 0 || static_cast<std::size_t>(length) > size - pos) {
      return std::string::npos;
    }
    for (int i = 1; i < length; ++i) {
      if ((bytes[pos + i] & 0xC0) != 0x80) {
        return std::string::npos;
      }
    }
    // Whole sequences move pos exactly to size, so the loop ends with one count per sequence.
    pos += length;
  }
  return count;
}

std::wstring utf8_to_unicode(const std::string& text) {
  if (text.empty()) {
    return std::wstring();
  }
  const std::size_t count = utf8_character_count(text);
  if (count == std::string::npos) {
    throw exc::runtime_exc_t(kDecodeFailed, text);
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // One element per counted character; pos stays in step because the same sequence_length drives
  // both the count and this advance.
  std::wstring out(count, L'\0');
  std::size_t pos = 0;
  for (wchar_t& ch : out) {
    const unsigned char b = bytes[pos];
    std::uint32_t cp = 0;
    switch (sequence_length(b)) {
      case 1:
        cp = b;
        pos += 1;
        break;
      case 2:
        cp = (std::uint32_t(b & 0x1F) << 6) | (bytes[pos + 1] & 0x3F);
        pos += 2;
        break;
      case 3:
        cp = (std::uint32_t(b & 0x0F) << 12) | (std::uint32_t(bytes[pos + 1] & 0x3F) << 6) |
             (bytes[pos + 2] & 0x3F);
        pos += 3;
        break;
      // Only length 4 reaches here, since the count pass refused 0. Example: F0 9F 98 80 gives
      // 0x1F000 | 0x600 | 0 = 0x1F600.
      default:
        cp = (std::uint32_t(b & 0x07) << 18) | (std::uint32_t(bytes[pos + 1] & 0x3F) << 12) |
             (std::uint32_t(bytes[pos + 2] & 0x3F) << 6) | (bytes[pos + 3] & 0x3F);
        pos += 4;
        break;
    }
    ch = static_cast<wchar_t>(cp);
  }
  return out;
}

std::wstring utf8_to_unicode_nothrow(const std::string& text) {
  try {
    return utf8_to_unicode(text);
  } catch (const std::exception&) {
    std::wstring out = L"UTF8 -> UTF16 failed. Raw: ";
    for (unsigned char b : text) {
      out.push_back(static_cast<wchar_t>(L'0' + (b >> 4)));
      out.push_back(static_cast<wchar_t>(L'0' + (b & 0x0F)));
    }
    return out;
  }
}

std::u16string unicode_to_utf16(const std::wstring& text) {
  const std::string utf8 = unicode_to_utf8(text);
  std::u16string out;
  // The UTF-8 byte count bounds the UTF-16 unit count, so one reserve covers the output.
  out.reserve(utf8.size());
  utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(out));
  return out;
}

std::wstring utf16_to_unicode(const std::u16string& text) {
  std::string utf8;
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(utf8));
  return utf8_to_unicode(utf8);
}

std::string wstring_to_utf8(const std::wstring& utf16_units) {
  std::u16string units;
  units.reserve(utf16_units.size());
  for (wchar_t unit : utf16_units) {
    units.push_back(static_cast<char16_t>(static_cast<std::uint32_t>(unit) & 0xFFFFU));
  }
  std::string out;
  utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
  return out;
}

std::wstring utf8_to_wstring(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  // Unlike utf8_to_unicode, a character beyond the Basic Multilingual Plane becomes two elements
  // here, a surrogate pair.
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

boost::shared_ptr<cnt::array_t<char>> wstring_to_byte_array(const std::wstring& text) {
  boost::shared_ptr<cnt::array_t<char>> bytes(new cnt::array_t<char>(text.size() * sizeof(wchar_t)));
  if (!text.empty()) {
    // The copy is skipped for empty text; the byte count is elements times sizeof(wchar_t).
    std::memcpy(bytes->data(), text.data(), bytes->size());
  }
  return bytes;
}

}  // namespace util
