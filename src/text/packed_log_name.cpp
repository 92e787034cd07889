/*
 * Encodes byte strings into a form free of the option-text separators and decodes them back, and
 * escapes or unescapes the five XML special characters. Packing and unpacking share the escape
 * character and kEscapedChars, so a character's index in that table is its code letter in both
 * directions. The XML functions share one entity table, searched by character when escaping and by
 * entity text when unescaping.
 */
#include "text/packed_log_name.h"

#include <cctype>
#include <cstring>

#include "exc/runtime_exc.h"
#include "text/number_parsing.h"
#include "text/number_text.h"

namespace util {

namespace {

// The characters behind the escape letters 'A' to 'I', in letter order.
constexpr char kEscapedChars[] = {',', '-', '+', '@', '&', '{', '}', '\'', '"'};
constexpr char kEscapeChar = '_';

struct xml_entity_t {
  char character;
  const char* entity;
};
constexpr xml_entity_t kXmlEntities[] = {
    {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"}, {'&', "&amp;"},
};
constexpr char kXmlReserved[] = "<>\"'&";

const char* entity_of(char c) {
  for (const xml_entity_t& e : kXmlEntities) {
    if (e.character == c) return e.entity;
  }
  return nullptr;
}

bool is_entity_char(char c) {
  return c == '&' || c == ';' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string pack_log_name(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    // '_' itself is doubled, so every '_' in packed text starts an escape: "a_b,c" packs to
    // "a__b_Ac".
    if (c == kEscapeChar) {
      result += "__";
      continue;
    }
    const char* escaped = static_cast<const char*>(std::memchr(kEscapedChars, c, sizeof kEscapedChars));
    if (escaped != nullptr) {
      result += kEscapeChar;
      // The letter is 'A' plus the index in kEscapedChars: '+' at index 2 gives "_C".
      result += static_cast<char>('A' + (escaped - kEscapedChars));
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      const std::string hex = util::char_to_hex4(c);
      if (hex.size() != 4) throw exc::runtime_exc_t("Failed to pack char: %1", hex);
      result += "_X";
      result += hex;
    } else {
      result += c;
    }
  }
  return result;
}

std::string unpack_log_name(const std::string& packed) {
  std::string result;
  result.reserve(packed.size());
  for (std::string::size_type i = 0; i < packed.size(); ++i) {
    const char c = packed[i];
    if (c != kEscapeChar) {
      result += c;
      continue;
    }
    // A '_' as the last byte has no selector after it to read.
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
      // Only the low byte of the four digits is kept, which undoes the sign-extension done in
      // packing: "ffe9" gives 0xE9.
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

std::string xml_escape(const std::string& text, bool keep_entities) {
  std::string result;
  std::string::size_type position = 0;
  while (position < text.size()) {
    const std::string::size_type found = text.find_first_of(kXmlReserved, position);
    if (found == std::string::npos) break;
    result.append(text, position, found - position);
    // With keep_entities, the '&' is kept along with the text up to the next ';' when every byte
    // in that span is a letter, digit, '&' or ';'. "& x;" fails on the blank, so its '&' becomes
    // "&amp;".
    if (text[found] == '&' && keep_entities) {
      const std::string::size_type end = text.find(';', found + 1);
      if (end != std::string::npos) {
        bool entity = true;
        for (std::string::size_type i = found; i <= end && entity; ++i) entity = is_entity_char(text[i]);
        if (entity) {
          result.append(text, found, end + 1 - found);
          position = end + 1;
          continue;
        }
      }
    }
    // The found character is always one of the five in kXmlEntities, so the lookup never returns
    // null here.
    result += entity_of(text[found]);
    position = found + 1;
  }
  result.append(text, position, std::string::npos);
  return result;
}

std::string xml_unescape(const std::string& text) {
  std::string result;
  std::string::size_type position = 0;
  while (position < text.size()) {
    const std::string::size_type amp = text.find('&', position);
    if (amp == std::string::npos) break;
    result.append(text, position, amp - position);
    const std::string::size_type end = text.find(';', amp);
    if (end == std::string::npos) {
      // An '&' with no later ';' ends the scan, and it and the rest of the text are copied
      // unchanged after the loop.
      position = amp;
      break;
    }
    const std::string piece = text.substr(amp, end + 1 - amp);
    std::string lower = piece;
    // The piece is lowercased only for the comparison, and an unmatched piece is copied in its
    // original case. The output is never rescanned, so "&amp;lt;" gives "&lt;".
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char replacement = 0;
    for (const xml_entity_t& e : kXmlEntities) {
      if (lower == e.entity) replacement = e.character;
    }
    if (replacement != 0) {
      result += replacement;
    } else {
      result += piece;
    }
    position = end + 1;
  }
  result.append(text, position, std::string::npos);
  return result;
}

}  // namespace util
