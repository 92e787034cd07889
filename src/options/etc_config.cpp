#include "options/etc_config.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/log_section.h"
#include "text/format_message.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace lin {

namespace {

const wchar_t kBlanks[] = L" \t\r\n";

struct file_closer_t {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

boost::shared_ptr<lin_etcconfig_t> lin_etcconfig_t::Parse(const std::string& path) {
  logging::log_section_t section;
  std::unique_ptr<FILE, file_closer_t> file(std::fopen(path.c_str(), "rt"));
  if (!file) {
    const int error = errno;
    if (error == ENOENT) return boost::shared_ptr<lin_etcconfig_t>();
    throw posix::errno_exc_t("Unable to read configuration file %1", path, error);
  }
  try {
    section.message(util::format_message("%1 was found.", path));
    boost::shared_ptr<lin_etcconfig_t> config(new lin_etcconfig_t());
    unsigned line_number = 0;
    char buffer[2048];
    for (;;) {
      if (std::fgets(buffer, sizeof(buffer), file.get()) == nullptr) {
        if (std::ferror(file.get())) throw exc::runtime_exc_t("Error reading file");
        break;
      }
      ++line_number;
      const std::wstring line = util::trim(util::utf8_to_unicode(buffer), kBlanks);
      if (line.empty() || line[0] == L'#') continue;
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos) {
        throw exc::runtime_exc_t("Incorrect string at line %1: '%2'", line_number,
                                 util::unicode_to_utf8(line));
      }
      const std::wstring key = util::to_lower(util::trim(line.substr(0, equals), kBlanks));
      const std::wstring value = util::trim(line.substr(equals + 1), kBlanks);
      if (!config->m_values.emplace(key, value).second) {
        throw exc::runtime_exc_t("Option is duplicated at line %1: '%2'", line_number,
                                 util::unicode_to_utf8(line));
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

}  // namespace lin
