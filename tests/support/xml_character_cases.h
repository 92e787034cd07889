#pragma once

// Texts as they may reach an XML document from outside, and the characters the document then holds:
// valid UTF-8 of characters XML allows unchanged, U+FFFD for each byte of an invalid sequence and for
// each character XML forbids.

#include <string>
#include <vector>

namespace xml_character_cases {

const std::string kReplacement = "\xEF\xBF\xBD";

struct case_t {
  const char* what;
  std::string text;
  std::string held;
};

inline std::vector<case_t> Cases() {
  const std::string r = kReplacement;
  return {
      {"ASCII", "plain text 0-9 ~", "plain text 0-9 ~"},
      {"escaped characters", "<a href=\"x\">&'</a>", "<a href=\"x\">&'</a>"},
      {"line ends and tabs", "a\nb\r\nc\rd\te\n\r", "a\nb\r\nc\rd\te\n\r"},
      {"two-, three- and four-byte UTF-8", "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"},
      {"DEL, C1 control, the last characters before the surrogates and of Unicode",
       "\x7F \xC2\x85 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF",
       "\x7F \xC2\x85 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF"},
      {"lone continuation byte", "a\x80z", "a" + r + "z"},
      {"sequence cut by another character", "a\xE2\x82z", "a" + r + r + "z"},
      {"sequence cut by the end", "a\xF0\x9D\x84", "a" + r + r + r},
      {"overlong forms", "\xC0\xAF \xE0\x80\xAF", r + r + " " + r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"FF and FE", "\xFF\xFE", r + r},
      {"C0 controls", "\x01-\x08-\x0B-\x0C-\x1B-\x1F", r + "-" + r + "-" + r + "-" + r + "-" + r + "-" + r},
      {"NUL", std::string("a\0b", 3), "a" + r + "b"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
  };
}

}  // namespace xml_character_cases
