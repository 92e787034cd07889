#include "options/etc_config.h"

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/regular_file_text.h"
#include "logging/log_section.h"
#include "text/format_message.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace lin {

namespace {

// Far above any real options file; what is larger is not one.
constexpr uint64_t kMaxFileSize = 64 << 20;

const char kBlanks[] = " \t\r\n";
const wchar_t kWideBlanks[] = L" \t\r\n";

// A line is secret when its name (the text before the first '=', the whole line without one) holds
// "passw" in any letter case: such lines are quoted by their trimmed name, or "***" without '='.
bool is_secret(const std::string& line) {
  return util::to_lower(line.substr(0, line.find('='))).find("passw") != std::string::npos;
}

std::string quoted_line(const std::string& line) {
  if (!is_secret(line)) return line;
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return "***";
  return util::trim(line.substr(0, equals), kBlanks);
}

std::wstring decode_line(const std::string& raw) {
  if (!is_secret(raw)) return util::utf8_to_unicode(raw);
  try {
    return util::utf8_to_unicode(raw);
  } catch (const std::exception&) {
    // The decoder quotes its whole source; say the same without the secret.
    throw exc::runtime_exc_t(
        "Multibyte UTF8 string cannot be converted to unicode string. Source string: [%1].",
        quoted_line(util::trim(raw, kBlanks)));
  }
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

}  // namespace

boost::shared_ptr<lin_etcconfig_t> lin_etcconfig_t::Parse(const std::string& path) {
  logging::log_section_t section;
  const util::regular_file_text_t file(path, "Unable to read configuration file %1");
  if (!file.found()) return boost::shared_ptr<lin_etcconfig_t>();
  try {
    section.message(util::format_message("%1 was found.", path));
    const std::string text = read_text(file);
    boost::shared_ptr<lin_etcconfig_t> config(new lin_etcconfig_t());
    unsigned line_number = 0;
    for (size_t begin = 0; begin < text.size();) {
      const size_t line_feed = text.find('\n', begin);
      const size_t end = line_feed == std::string::npos ? text.size() : line_feed + 1;
      ++line_number;
      const std::wstring line = util::trim(decode_line(text.substr(begin, end - begin)), kWideBlanks);
      begin = end;
      if (line.empty() || line[0] == L'#') continue;
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos) {
        throw exc::runtime_exc_t("Incorrect string at line %1: '%2'", line_number,
                                 quoted_line(util::unicode_to_utf8(line)));
      }
      const std::wstring key = util::to_lower(util::trim(line.substr(0, equals), kWideBlanks));
      const std::wstring value = util::trim(line.substr(equals + 1), kWideBlanks);
      if (!config->m_values.emplace(key, value).second) {
        throw exc::runtime_exc_t("Option is duplicated at line %1: '%2'", line_number,
                                 quoted_line(util::unicode_to_utf8(line)));
      }
    }
    return config;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to parse configuration file", e);
  }
}

bool lin_etcconfig_t::GetValue(const std::wstring& name, std::wstring& value) const {
  const auto found = m_values.find(util::to_lower(name));
  if (found == m_values.end()) return false;
  value = found->second;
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
