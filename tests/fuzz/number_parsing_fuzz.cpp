// The decimal and hex number readers and string_to_bool. The first byte picks the reader, the rest
// is the text. A value that is read writes a text that reads back to it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "text/hex_text.h"
#include "text/multibyte_text.h"
#include "text/number_parsing.h"

namespace {

template <typename T>
void HexRoundTrip(const std::string& text) {
  // Left unset on purpose: it is read only after a parse that succeeded, because a throw returns
  // first.
  T value;
  try {
    value = util::hex_to_number<T>(text);
  } catch (const std::exception&) {
    return;
  }
  // to_hex writes a signed value's bits, which the strict reader refuses when the sign bit is set.
  const std::string written = util::to_hex(value);
  // Both the padded and the compact writing must read back to the same value, so a failing check
  // shows which writer lost it.
  fuzz::Check(util::hex_to_number<T>(written) == value, "hex round trip", text + " -> " + written);
  fuzz::Check(util::hex_to_number<T>(util::to_hex_compact(value)) == value, "compact hex round trip", text);
}

// Reader is any callable from text to T. A refusal ends the test, and a value that was read must
// read back from std::to_string's text.
template <typename T, typename Reader>
void DecimalRoundTrip(const std::string& text, Reader read) {
  T value;
  try {
    value = read(text);
  } catch (const std::exception&) {
    return;
  }
  // std::to_string writes plain decimal with a '-' only for negatives. If the reader takes "+007"
  // as 7, the written text is "7", so the check compares the values rather than the texts.
  const std::string written = std::to_string(value);
  fuzz::Check(read(written) == value, "decimal round trip", text + " -> " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const std::string text = input.TakeRest();
  try {
    // The low four bits of pick choose the case, and pick / 16 is reused as an argument. For
    // example, 0x14 gives case 4 with pick / 16 = 1, which is odd, so str_to_long reads in base
    // 16.
    switch (pick % 16) {
      case 0:
        DecimalRoundTrip<long>(text, [](const std::string& t) { return util::parse_long(t, 10); });
        break;
      case 1:
        DecimalRoundTrip<unsigned long>(text, [](const std::string& t) { return util::parse_ulong(t, 10); });
        break;
      case 2:
        DecimalRoundTrip<std::uint64_t>(text, [](const std::string& t) { return util::string_to_uint64(t); });
        break;
      case 3:
        DecimalRoundTrip<std::int64_t>(text, [](const std::string& t) { return util::string_to_int64(t); });
        break;
      case 4:
        util::str_to_long(text, pick / 16 % 2 ? 16 : 8);
        util::str_to_ulong(text, 0);
        util::hex_string_to_long(text);
        break;
      case 5:
        HexRoundTrip<std::int8_t>(text);
        HexRoundTrip<std::uint8_t>(text);
        break;
      case 6:
        HexRoundTrip<std::int16_t>(text);
        HexRoundTrip<std::uint16_t>(text);
        break;
      case 7:
        HexRoundTrip<std::int32_t>(text);
        HexRoundTrip<std::uint32_t>(text);
        break;
      case 8:
        HexRoundTrip<std::int64_t>(text);
        HexRoundTrip<std::uint64_t>(text);
        break;
      // Braces give each case's locals their own scope inside the switch.
      case 9: {
        const bool value = util::string_to_bool(text);
        fuzz::Check(util::string_to_bool(value ? "true" : "false") == value, "bool round trip", text);
        break;
      }
      case 10: {
        // A conversion that throws skips the reader and lands in the outer catch, like a refusal.
        const std::wstring wide = util::multibyte_to_unicode(text);
        util::string_to_int(wide);
        break;
      }
      case 11: {
        const std::wstring wide = util::multibyte_to_unicode(text);
        util::string_to_uint32(wide);
        break;
      }
      case 12: {
        const std::wstring wide = util::multibyte_to_unicode(text);
        util::string_to_uint64(wide);
        util::string_to_unsigned_long(wide);
        break;
      }
      case 13: {
        const std::wstring wide = util::multibyte_to_unicode(text);
        util::hex_to_number<std::uint32_t>(wide);
        break;
      }
      case 14:
        util::hex_to_byte_array(text);
        break;
      // Only 15 reaches here, and its base is pick / 16, a value from 0 to 15.
      default:
        util::parse_uint64(text, pick / 16);
        break;
    }
  } catch (const std::exception&) {
    // Refusals are the readers' answer to bad text.
  }
  return 0;
}
