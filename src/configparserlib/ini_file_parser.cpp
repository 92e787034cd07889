#include "configparserlib/ini_file_parser.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <exception>
#include <locale>
#include <map>
#include <sstream>

#include "configparserlib/ini_line_text.h"
#include "configparserlib/replacement_file.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "fs/regular_file_text.h"
#include "text/format_positional.h"

namespace configparserlib {

namespace {

// Far above any real configuration file; what is larger is not one.
constexpr uint64_t kMaxFileSize = 64 << 20;

// Refuses what would not stay on its line (see ini_line_text.h). Values are never quoted in the
// message: they may be secrets.
void CheckSingleLineTexts(const CIniFileParser::Records& records, const std::vector<std::string>& header) {
  for (std::vector<std::string>::size_type i = 0; i < header.size(); ++i) {
    const std::string found = ForbiddenLineCharacter(header[i]);
    if (!found.empty()) {
      throw exc::runtime_exc_t("Header line %1 holds %2, which a line of an INI file cannot hold.",
                               std::to_string(i + 1), found);
    }
  }
  for (const auto& record : records) {
    const std::string group = VisibleLineText(record->GetGroup());
    const std::string name = VisibleLineText(record->GetName());
    std::string found = ForbiddenLineCharacter(record->GetGroup());
    if (!found.empty()) {
      throw exc::runtime_exc_t("Group name [%1] holds %2, which a line of an INI file cannot hold.", group,
                               found);
    }
    found = ForbiddenLineCharacter(record->GetName());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Key name [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name, group,
          found);
    }
    found = ForbiddenLineCharacter(record->GetDescription());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Description of key [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name,
          group, found);
    }
    found = ForbiddenLineCharacter(record->GetValue());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Value of key [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name, group,
          found);
    }
  }
}

std::string BuildText(const CIniFileParser::Records& records, const std::vector<std::string>& header) {
  std::string text;
  for (const std::string& line : header) {
    text += util::format_positional("# %1", {line}) + "\n";
  }
  if (!header.empty()) text += "\n";

  // std::string orders by unsigned bytes, a prefix before the longer name.
  std::map<std::string, std::vector<std::shared_ptr<CParamRecord>>> groups;
  for (const auto& record : records) groups[record->GetGroup()].push_back(record);

  for (const auto& group : groups) {
    text += util::format_positional("[%1]", {group.first}) + "\n";
    for (const auto& record : group.second) {
      if (!record->GetDescription().empty()) {
        text += util::format_positional("# %1", {record->GetDescription()}) + "\n";
      }
      if (record->IsDefault()) text += "# ";
      text += util::format_positional("%1 = %2", {record->GetName(), record->GetValue()}) + "\n\n";
    }
  }
  return text;
}

// The text of the file at a path that exists. What cannot be read (a dangling link, no permission, not
// a regular file, too large) fails as Boost's reader says a file it cannot open does, with why beside.
std::string ReadText(const std::string& path) {
  std::string reason;
  try {
    std::string text;
    if (util::fs_read_regular_file(path, kMaxFileSize, text)) return text;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  exc::runtime_exc_t failure(boost::property_tree::ini_parser_error("cannot open file", path, 0).what());
  if (!reason.empty()) failure.add_message(reason);
  throw failure;
}

}  // namespace

CIniFileParser::CIniFileParser(const CUtf8String& path) : m_path(path) {}

CIniFileParser::Records CIniFileParser::Load() const {
  try {
    if (!CPathUtils::Exists(m_path)) throw exc::runtime_exc_t("File [%1] is not found.", std::string(m_path));
    const std::string text = ReadText(m_path);
    std::istringstream stream(text);
    stream.imbue(std::locale());
    boost::property_tree::ptree tree;
    try {
      boost::property_tree::read_ini(stream, tree);
    } catch (const boost::property_tree::ini_parser_error& e) {
      // As Boost's reader of a named file says it.
      throw boost::property_tree::ini_parser_error(e.message(), std::string(m_path), e.line());
    }
    Records records;
    for (const auto& section : tree) {
      for (const auto& key : section.second) {
        records.push_back(std::make_shared<CParamRecord>(CUtf8String(section.first), CUtf8String(key.first),
                                                         CUtf8String(key.second.data()), CUtf8String()));
      }
    }
    return records;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to read config file [%2].", "CIniFileParser", m_path, e);
  }
}

void CIniFileParser::Save(const Records& records, const std::vector<std::string>& header) const {
  try {
    if (m_path.empty()) throw exc::runtime_exc_t("Path is not set.");
    CheckSingleLineTexts(records, header);
    const std::string text = BuildText(records, header);
    CReplacementFile file(m_path);
    file.TakeAttributesOfTarget();
    file.Write(text);
    file.Commit();
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to store config file [%1].", m_path, e);
  }
}

}  // namespace configparserlib
