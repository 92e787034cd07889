/*
 * Checks the log-name packing, which replaces a fixed set of punctuation and every high byte with
 * underscore escapes, together with its unpacking and the XML escape helpers. pack_log_name and
 * unpack_log_name are tested as a pair: every single byte and random texts must come back
 * unchanged. Broken escapes must be refused with a message naming the fault.
 */
#include "text/packed_log_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exc/exc_base.h"

namespace {

// Gives the message of the expected failure, or a marker text if unpacking succeeds, so one table
// can compare both outcomes.
std::string unpack_failure(const std::string& packed) {
  try {
    util::unpack_log_name(packed);
  } catch (const exc::exc_base_t& e) {
    return e.what();
  }
  return "no exception";
}

TEST(UnpackLogName, DecodesEveryEscape) {
  struct Case {
    std::string packed;
    std::string expected;
  };
  const Case cases[] = {
      {"/var/log/a_Bb_Ac_Cd__e", "/var/log/a-b,c+d_e"},
      {"_A_B_C_D_E_F_G_H_I__", ",-+@&{}'\"_"},
      {"_Xffc3_Xffa9", "\xC3\xA9"},
      {"_X00e9", "\xE9"},
      {"a__b", "a_b"},
      {"plain.log", "plain.log"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::unpack_log_name(c.packed)) << c.packed;
  }
}

// A trailing underscore, a short X sequence, an unknown letter (lower case included) or non-hex
// digits each fail. The last one carries the signed-integer reader's message.
TEST(UnpackLogName, RefusesBrokenEscapes) {
  struct Case {
    std::string packed;
    std::string expected;
  };
  const Case cases[] = {
      {"abc_", "Failed to unpack log name string: Unexpected end of sequence"},
      {"_Xff", "Failed to unpack log char value: Unexpected end of sequence"},
      {"_Z", "Failed to unpack log name string: Incorrect sequence: [Z]."},
      {"_a", "Failed to unpack log name string: Incorrect sequence: [a]."},
      {"_Xzzzz", "Cannot convert string value to signed integer. Given string: [zzzz]."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, unpack_failure(c.packed)) << c.packed;
  }
}

// Letters, slashes and even a NUL pass through unchanged. Each high byte becomes _X and four
// digits starting with ff.
TEST(PackLogName, EscapesTheOptionCharactersAndHighBytes) {
  struct Case {
    std::string text;
    std::string packed;
  };
  const Case cases[] = {
      {"/var/log/a-b,c+d_e", "/var/log/a_Bb_Ac_Cd__e"},
      {"\xC3\xA9", "_Xffc3_Xffa9"},
      {",-+@&{}'\"_", "_A_B_C_D_E_F_G_H_I__"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.packed, util::pack_log_name(c.text)) << c.text;
    EXPECT_EQ(c.text, util::unpack_log_name(c.packed)) << c.packed;
  }
}

// Every byte value on its own must pack to text free of the escaped punctuation and unpack to
// itself. Then random texts of up to 64 bytes must survive the round trip; a fixed seed makes a
// failure repeatable.
TEST(PackLogName, UnpackingGivesEveryTextBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::string packed = util::pack_log_name(text);
    EXPECT_EQ(std::string::npos, packed.find_first_of(",-+@&{}'\"")) << byte;
    EXPECT_EQ(text, util::unpack_log_name(packed)) << byte;
  }
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 64);
  for (int round = 0; round < 1000; ++round) {
    std::string text(static_cast<size_t>(length(random)), '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    EXPECT_EQ(text, util::unpack_log_name(util::pack_log_name(text)));
  }
}

// With keep_entities set, an & followed only by letters up to a ; is left alone, even &; with no
// letters. A numeric entity, a blank before the ; or a missing ; gets the & escaped. Without the
// flag every & is escaped, so &amp; doubles.
TEST(XmlEscapes, EscapeTheFiveReservedCharacters) {
  struct Case {
    std::string text;
    bool keep_entities;
    std::string escaped;
  };
  const Case cases[] = {
      {"<>\"'&", false, "&lt;&gt;&quot;&apos;&amp;"},
      {"a & b", false, "a &amp; b"},
      {"&amp;", false, "&amp;amp;"},
      {"x &amp; y &#38; z", true, "x &amp; y &amp;#38; z"},
      {"&nbsp;", true, "&nbsp;"},
      {"&;", true, "&;"},
      {"a & b;", true, "a &amp; b;"},
      {"tail &amp", true, "tail &amp;amp"},
      {"<&lt;>", true, "&lt;&lt;&gt;"},
      {"plain", true, "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.escaped, util::xml_escape(c.text, c.keep_entities)) << c.text << " " << c.keep_entities;
  }
}

// Only the five named entities are replaced, in any letter case. Replaced text is not scanned
// again, so &amp;lt; gives &lt;. Other named, numeric or unclosed entities stay as written.
TEST(XmlEscapes, UnescapeTheFiveEntitiesInAnyCaseInOnePass) {
  struct Case {
    std::string text;
    std::string unescaped;
  };
  const Case cases[] = {
      {"&lt;&GT;&Quot;&apos;&amp;", "<>\"'&"},
      {"&amp;lt;", "&lt;"},
      {"a &copy; b", "a &copy; b"},
      {"a & b", "a & b"},
      {"&#60;", "&#60;"},
      {"&a&lt;", "&a&lt;"},
      {"x &lt", "x &lt"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.unescaped, util::xml_unescape(c.text)) << c.text;
  }
}

}  // namespace
