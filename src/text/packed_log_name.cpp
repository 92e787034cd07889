#include "text/packed_log_name.h"

#include "exc/runtime_exc.h"
#include "text/number_parsing.h"

namespace util {

namespace {

// The characters behind the escape letters 'A' to 'I', in letter order.
constexpr char kEscapedChars[] = {',', '-', '+', '@', '&', '{', '}', '\'', '"'};

}  // namespace

std::string unpack_log_name(const std::string& packed) {
  std::string result;
  result.reserve(packed.size());
  for (std::string::size_type i = 0; i < packed.size(); ++i) {
    const char c = packed[i];
    if (c != '_') {
      result += c;
      continue;
    }
    if (i + 1 == packed.size()) {
      throw exc::runtime_exc_t("Failed to unpack log name string: Unexpected end of sequence");
    }
    const char selector = packed[++i];
    if (selector >= 'A' && selector <= 'I') {
      result += kEscapedChars[selector - 'A'];
    } else if (selector == '_') {
      result += '_';
    } else if (selector == 'X') {
      if (packed.size() - (i + 1) < 4) {
        throw exc::runtime_exc_t("Failed to unpack log char value: Unexpected end of sequence");
      }
      const long value = util::parse_long(packed.substr(i + 1, 4), 16);
      result += static_cast<char>(value & 0xFF);
      i += 4;
    } else {
      throw exc::runtime_exc_t("Failed to unpack log name string: Incorrect sequence: [%1].",
                               std::string(1, selector));
    }
  }
  return result;
}

}  // namespace util
