// The UTF-8, UTF-16 and multibyte decoders. The first byte picks the decoder, the rest is the text.
// Valid text survives the way back unchanged.

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "text/multibyte_text.h"
#include "text/unicode_to_utf8.h"
#include "text/utf16_string.h"
#include "text/utf8_decoding.h"
#include "text/utf8_string.h"

namespace {

void Utf8ToWide(const std::string& text) {
  std::wstring wide;
  try {
    wide = util::utf8_to_unicode(text);
  } catch (const std::exception&) {
    // When the throwing decoder refuses the text, its no-throw form is run on the same text so
    // that this path runs too; its result is not checked.
    util::utf8_to_unicode_nothrow(text);
    return;
  }
  // The decoder accepts overlong forms and surrogates; only valid UTF-8 must come back unchanged.
  if (utf8::is_valid(text.begin(), text.end()))
    fuzz::Check(util::unicode_to_utf8(wide) == text, "UTF-8 -> wide -> UTF-8", text);
}

void Utf8ToUtf16Units(const std::string& text) {
  std::wstring units;
  try {
    units = util::utf8_to_wstring(text);
  } catch (const std::exception&) {
    return;
  }
  // Unlike Utf8ToWide, every text this decoder accepts must come back unchanged, and CUtf16String
  // must give the same round trip.
  fuzz::Check(util::wstring_to_utf8(units) == text, "UTF-8 -> UTF-16 units -> UTF-8", text);
  fuzz::Check(CUtf16String::FromUtf8(text).ToUtf8() == text, "CUtf16String round trip", text);
}

void Utf16ToWide(const std::string& bytes) {
  std::u16string units;
  // Bytes pair into units low byte first, so 0x41 0x00 gives 0x0041; the i + 1 bound drops an odd
  // last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::wstring wide;
  try {
    wide = util::utf16_to_unicode(units);
  } catch (const std::exception&) {
    return;
  }
  fuzz::Check(util::unicode_to_utf16(wide) == units, "UTF-16 -> wide -> UTF-16");
}

void Multibyte(const std::string& text) {
  // Both no-throw forms are called only so that they run, before the throwing form decides whether
  // the round trip is checked.
  util::multibyte_to_utf8_nothrow(text);
  util::multibyte_to_unicode_nothrow(text);
  std::wstring wide;
  try {
    wide = util::multibyte_to_unicode(text);
  } catch (const std::exception&) {
    return;
  }
  // The C library reads up to the first NUL.
  fuzz::Check(util::unicode_to_multibyte(wide) == std::string(text.c_str()), "multibyte -> wide -> multibyte",
              text);
  // The checksum is computed only so that it runs; its value is not checked.
  util::multibyte_crc32(wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const std::string text = input.TakeRest();
  // Any pick byte lands on its remainder: 9 gives 4, which is the default character count.
  switch (pick % 5) {
    case 0:
      Utf8ToWide(text);
      break;
    case 1:
      Utf8ToUtf16Units(text);
      break;
    case 2:
      Utf16ToWide(text);
      break;
    case 3:
      Multibyte(text);
      break;
    default:
      CUtf8String(text.data(), text.size()).GetCharCount();
      break;
  }
  return 0;
}
