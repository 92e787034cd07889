#include "options/etc_config.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/regular_file_text.h"
#include "logging/log_section.h"
#include "text/format_message.h"
#include "text/format_text.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace lin {

namespace {

// Far above any real options file; what is larger is not one.
constexpr uint64_t kMaxFileSize = 64 << 20;

// An option's place in the block of options is 32 bits: a byte of a name or value becomes at most four
// (a character written back as UTF-8), and each option line, of two bytes or more but for a last "=",
// adds two lengths of at most four bytes.
static_assert(kMaxFileSize * 8 <= std::numeric_limits<uint32_t>::max(), "options do not fit 32-bit places");

// Converted to wide text a piece at a time, so that a long line never exists in wide form whole.
constexpr size_t kWidePiece = 4096;

// At most so much of a line is quoted in an error text, as much as a line reader with a buffer of
// 2048 bytes gives at once: a line may be as long as the file.
constexpr size_t kQuotedBytes = 2047;

const char kBlanks[] = " \t\r\n";

// Calls `take` with text of UTF-8 shape as the wide text it decodes to, written back as UTF-8 (so one
// form for each wide text) and lower-cased per character when asked, a piece at a time. Pieces end
// before a lead byte, so every piece is whole sequences.
template <class Take>
void for_each_normalized_piece(std::string_view text, bool lower, Take take) {
  for (size_t begin = 0; begin < text.size();) {
    size_t end = std::min(text.size(), begin + kWidePiece);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    std::wstring wide = util::utf8_to_unicode(std::string(text.substr(begin, end - begin)));
    if (lower) wide = util::to_lower(wide);
    take(util::unicode_to_utf8(wide));
    begin = end;
  }
}

std::string normalized(std::string_view text, bool lower) {
  std::string out;
  out.reserve(text.size());
  for_each_normalized_piece(text, lower, [&](const std::string& piece) { out += piece; });
  return out;
}

size_t normalized_size(std::string_view text, bool lower) {
  size_t size = 0;
  for_each_normalized_piece(text, lower, [&](const std::string& piece) { size += piece.size(); });
  return size;
}

// Whether text of UTF-8 shape holds an overlong form: a sequence longer than its character needs,
// which the decoder reads as that character. Only such a form can stand for a blank, '=' or '#'.
bool has_overlong_form(std::string_view text) {
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const auto next = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0;
    if (lead == 0xC0 || lead == 0xC1 || (lead == 0xE0 && next < 0xA0) || (lead == 0xF0 && next < 0x90)) {
      return true;
    }
  }
  return false;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// How much of a text an error text quotes: all of it when it fits in kQuotedBytes, else as much as
// fits without cutting a character.
size_t quoted_length(std::string_view text) {
  if (text.size() <= kQuotedBytes) return text.size();
  size_t end = kQuotedBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string cut_note(size_t cut) {
  return cut == 0 ? std::string() : util::format_text("[... %1 bytes cut ...]", util::to_string_grouped(cut));
}

// The bytes as they are.
std::string raw_quote(std::string_view text) {
  const size_t kept = quoted_length(text);
  return std::string(text.substr(0, kept)) + cut_note(text.size() - kept);
}

// Text of UTF-8 shape written back from its wide form.
std::string normalized_quote(std::string_view text) {
  const size_t kept = quoted_length(text);
  return normalized(text.substr(0, kept), false) + cut_note(text.size() - kept);
}

// A line is secret when its name (the text before the first '=', the whole line without one) holds
// "passw" in any letter case.
bool is_secret(std::string_view line) {
  const std::string_view name = line.substr(0, line.find('='));
  const std::string_view mark = "passw";
  return std::search(name.begin(), name.end(), mark.begin(), mark.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != name.end();
}

// A line as error texts quote it: a secret line only by its trimmed name, or as "***" without '=',
// so that a secret never reaches the log.
std::string quoted_line(std::string_view line, std::string (*quote)(std::string_view)) {
  if (!is_secret(line)) return quote(line);
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "***";
  return quote(trimmed(line.substr(0, equals)));
}

// The UTF-8 decoder's words, which quote the line as read, line feed included.
[[noreturn]] void throw_undecodable(std::string_view raw) {
  throw exc::runtime_exc_t(
      "Multibyte UTF8 string cannot be converted to unicode string. Source string: [%1].",
      is_secret(raw) ? quoted_line(trimmed(raw), raw_quote) : raw_quote(raw));
}

// The whole file. A file that was opened but cannot be read fails as a failed read of the stream
// does, with why beside it.
std::string read_text(const util::regular_file_text_t& file) {
  try {
    return file.read(kMaxFileSize);
  } catch (const std::exception& e) {
    exc::runtime_exc_t failure("Error reading file");
    failure.add_message(e.what());
    throw failure;
  }
}

// A line as the reader takes it, trimmed: the characters the UTF-8 decoder makes of it. Without
// overlong forms, blanks, tabs, line ends, '=' and '#' are single bytes, each standing for that
// character alone: the line is read where it stands. A line with overlong forms is read in the form it
// decodes to, a copy of it in `decoded`. False when the decoder refuses the line.
bool read_line(std::string_view raw, std::string& decoded, std::string_view& line) {
  // The shape the UTF-8 decoder accepts: overlong forms and values the standard excludes have it too.
  if (util::utf8_character_count(raw) == std::string::npos) return false;
  if (has_overlong_form(raw)) decoded = normalized(raw, false);
  line = trimmed(decoded.empty() ? raw : std::string_view(decoded));
  return true;
}

// Where the lines of a text stop being options: the first line that is none, or the text's end.
struct stop_t {
  size_t begin;
  unsigned line_number;
};

// Calls `take(line_number, line, name, value)` for the option lines of the text in order (`line`
// trimmed, `name` and `value` trimmed on either side of its first '='), up to the first line that is
// none: one the UTF-8 decoder refuses or one without '='. Empty lines and comments are skipped.
template <class Take>
stop_t walk_options(const std::string& text, Take take) {
  unsigned line_number = 0;
  for (size_t begin = 0; begin < text.size();) {
    const size_t line_feed = text.find('\n', begin);
    const size_t end = line_feed == std::string::npos ? text.size() : line_feed + 1;
    ++line_number;
    std::string decoded;
    std::string_view line;
    if (!read_line(std::string_view(text.data() + begin, end - begin), decoded, line)) {
      return {begin, line_number};
    }
    if (!line.empty() && line[0] != '#') {
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos) return {begin, line_number};
      take(line_number, line, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    begin = end;
  }
  return {text.size(), line_number};
}

// Throws the failure of the line a walk stopped at.
[[noreturn]] void refuse_line(const std::string& text, const stop_t& stop) {
  const size_t line_feed = text.find('\n', stop.begin);
  const std::string_view raw(text.data() + stop.begin,
                             (line_feed == std::string::npos ? text.size() : line_feed + 1) - stop.begin);
  std::string decoded;
  std::string_view line;
  if (!read_line(raw, decoded, line)) throw_undecodable(raw);
  throw exc::runtime_exc_t("Incorrect string at line %1: '%2'", stop.line_number,
                           quoted_line(line, normalized_quote));
}

// Lengths in the block of options: groups of seven bits, lowest first, the high bit set on each group
// but the last.
size_t length_size(size_t length) {
  size_t size = 1;
  for (; length >= 0x80; length >>= 7) ++size;
  return size;
}

void append_length(std::string& block, size_t length) {
  for (; length >= 0x80; length >>= 7) block += static_cast<char>(0x80 | (length & 0x7F));
  block += static_cast<char>(length);
}

// The length at `pos`, which then stands past it.
size_t read_length(const std::string& block, size_t& pos) {
  size_t length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto group = static_cast<unsigned char>(block[pos++]);
    length |= static_cast<size_t>(group & 0x7F) << shift;
    if ((group & 0x80) == 0) return length;
  }
}

// The bytes an option takes in the block, with its name as held (lower-cased).
size_t held_size(std::string_view name, std::string_view value) {
  const size_t name_size = normalized_size(name, true);
  return length_size(name_size) + name_size + length_size(value.size()) + value.size();
}

// Measured, then written piece by piece: a long name is never held whole beside the block.
void append_option(std::string& block, std::string_view name, std::string_view value) {
  append_length(block, normalized_size(name, true));
  for_each_normalized_piece(name, true, [&](const std::string& piece) { block += piece; });
  append_length(block, value.size());
  block += value;
}

}  // namespace

boost::shared_ptr<lin_etcconfig_t> lin_etcconfig_t::Parse(const std::string& path) {
  logging::log_section_t section;
  const util::regular_file_text_t file(path, "Unable to read configuration file %1");
  if (!file.found()) return boost::shared_ptr<lin_etcconfig_t>();
  try {
    section.message(util::format_message("%1 was found.", path));
    // Lines are looked at where they stand in the text, and only names and values are copied out of
    // it, into one block measured first: a block grown by doubling holds its old copy beside the new.
    const std::string text = read_text(file);
    size_t bytes = 0;
    size_t count = 0;
    const stop_t stop =
        walk_options(text, [&](unsigned, std::string_view, std::string_view name, std::string_view value) {
          bytes += held_size(name, value);
          ++count;
        });
    boost::shared_ptr<lin_etcconfig_t> config(new lin_etcconfig_t());
    std::string& block = config->m_options;
    block.reserve(bytes);
    config->m_byName.reserve(count);
    walk_options(text, [&](unsigned, std::string_view, std::string_view name, std::string_view value) {
      config->m_byName.push_back(static_cast<uint32_t>(block.size()));
      append_option(block, name, value);
    });
    // By name, and a name's options in the order of their lines: the first line whose name an earlier
    // line had is the second option of its name that stands first in the block.
    std::sort(config->m_byName.begin(), config->m_byName.end(), [&](uint32_t a, uint32_t b) {
      const std::string_view first = config->NameAt(a);
      const std::string_view second = config->NameAt(b);
      return first < second || (first == second && a < b);
    });
    uint32_t duplicate = std::numeric_limits<uint32_t>::max();
    for (size_t i = 1; i < config->m_byName.size(); ++i) {
      if (config->NameAt(config->m_byName[i]) == config->NameAt(config->m_byName[i - 1])) {
        duplicate = std::min(duplicate, config->m_byName[i]);
      }
    }
    // The lines before the one a walk stopped at come first, so a duplicate among them is reported
    // rather than that line.
    if (duplicate != std::numeric_limits<uint32_t>::max()) {
      size_t offset = 0;
      walk_options(text, [&](unsigned line_number, std::string_view line, std::string_view name,
                             std::string_view value) {
        if (offset == duplicate) {
          throw exc::runtime_exc_t("Option is duplicated at line %1: '%2'", line_number,
                                   quoted_line(line, normalized_quote));
        }
        offset += held_size(name, value);
      });
    }
    if (stop.begin < text.size()) refuse_line(text, stop);
    return config;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to parse configuration file", e);
  }
}

std::string_view lin_etcconfig_t::NameAt(uint32_t offset) const {
  size_t pos = offset;
  const size_t size = read_length(m_options, pos);
  return std::string_view(m_options.data() + pos, size);
}

std::string_view lin_etcconfig_t::ValueAt(uint32_t offset) const {
  size_t pos = offset;
  const size_t name_size = read_length(m_options, pos);
  pos += name_size;
  const size_t size = read_length(m_options, pos);
  return std::string_view(m_options.data() + pos, size);
}

bool lin_etcconfig_t::GetValue(const std::wstring& name, std::wstring& value) const {
  const std::wstring key = util::to_lower(name);
  // A key read from a file decodes to at most 21 bits per character; the UTF-8 form of a wider one
  // would stand for another.
  for (const wchar_t c : key) {
    if (static_cast<uint32_t>(c) > 0x1FFFFF) return false;
  }
  const std::string held = util::unicode_to_utf8(key);
  const auto found = std::lower_bound(
      m_byName.begin(), m_byName.end(), held,
      [this](uint32_t offset, const std::string& wanted) { return NameAt(offset) < wanted; });
  if (found == m_byName.end() || NameAt(*found) != held) return false;
  value = util::utf8_to_unicode(std::string(ValueAt(*found)));
  return true;
}

bool lin_etcconfig_t::GetInt16(const std::wstring& name, int16_t& value) const {
  std::wstring text;
  if (!GetValue(name, text)) return false;
  value = static_cast<int16_t>(util::stream_to_int(text));
  return true;
}

bool lin_etcconfig_t::GetUInt32(const std::wstring& name, uint32_t& value) const {
  std::wstring text;
  if (!GetValue(name, text)) return false;
  value = util::stream_to_uint(text);
  return true;
}

bool lin_etcconfig_t::GetUInt64(const std::wstring& name, uint64_t& value) const {
  std::wstring text;
  if (!GetValue(name, text)) return false;
  value = util::string_to_uint64(text);
  return true;
}

bool lin_etcconfig_t::GetBool(const std::wstring& name, bool& value) const {
  std::wstring text;
  if (!GetValue(name, text)) return false;
  const std::wstring word = util::to_lower(text);
  if (word == L"yes" || word == L"true" || word == L"on") {
    value = true;
  } else if (word == L"no" || word == L"false" || word == L"off") {
    value = false;
  } else {
    value = util::stream_to_uint(text) != 0;
  }
  return true;
}

}  // namespace lin
