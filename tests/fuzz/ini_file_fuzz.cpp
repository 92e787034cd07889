// configparserlib::CIniFileParser, the INI reader and writer of the agent configuration file. The
// first byte picks:
// - a file: the rest is the file. What reads is written and read again, and must come back the
//   same (groups, keys and values), or the writer must refuse it.
// - records: the rest gives values of a few fixed keys (the library writes its own key names, while
//   values come from users). What the writer accepts reads back as the value trimmed of blanks.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "configparserlib/ini_file_parser.h"
#include "configparserlib/ini_line_text.h"
#include "fuzz_support.h"
#include "support/scoped_temp_dir.h"
#include "text/string_helpers.h"

namespace {

using configparserlib::CIniFileParser;
using configparserlib::CParamRecord;

// Group name to its keys and values in file order. The writer orders groups by name, so the order of
// the groups is not compared.
using Content = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

Content ContentOf(const CIniFileParser::Records& records) {
  Content content;
  for (const auto& record : records)
    content[record->GetGroup()].emplace_back(record->GetName(), record->GetValue());
  return content;
}

std::string Describe(const Content& content) {
  std::string text;
  for (const auto& group : content) {
    text += "[" + group.first + "]\n";
    for (const auto& key : group.second) text += key.first + " = " + key.second + "\n";
  }
  return text;
}

const scoped_temp_dir_t& Folder() {
  static const scoped_temp_dir_t folder;
  return folder;
}

// Saves, or returns false when the writer refuses the records.
bool Save(const CIniFileParser& parser, const CIniFileParser::Records& records) {
  try {
    parser.Save(records, {"written by the INI fuzz target"});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ReadWriteRead(const std::string& text) {
  const std::string path = Folder().file("read.ini");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  CIniFileParser::Records records;
  try {
    records = CIniFileParser(path).Load();
  } catch (const std::exception&) {
    return;
  }
  const CIniFileParser written(Folder().file("written.ini"));
  if (!Save(written, records)) return;
  const Content before = ContentOf(records);
  Content after;
  try {
    after = ContentOf(written.Load());
  } catch (const std::exception& e) {
    fuzz::Fail("a written INI file is refused", Describe(before) + e.what());
  }
  fuzz::Check(before == after, "INI read, write, read", Describe(before) + "---\n" + Describe(after));
}

void WriteRead(fuzz::Input& input) {
  static const char* const kKeys[] = {"logsFolder", "password", "agentPath", "port"};
  CIniFileParser::Records records;
  for (const char* key : kKeys) {
    if (input.Left() == 0) break;
    const std::string group = input.TakeBool() ? "general" : "core";
    records.push_back(std::make_shared<CParamRecord>(group, key, input.TakeString(), input.TakeString(64)));
  }
  const CIniFileParser parser(Folder().file("records.ini"));
  if (!Save(parser, records)) return;
  Content expected;
  for (const auto& record : records) {
    expected[record->GetGroup()].emplace_back(record->GetName(), util::trim(record->GetValue(), " \t\v\f"));
  }
  Content read;
  try {
    read = ContentOf(parser.Load());
  } catch (const std::exception& e) {
    fuzz::Fail("written records are refused", Describe(expected) + e.what());
  }
  fuzz::Check(expected == read, "INI write, read", Describe(expected) + "---\n" + Describe(read));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  if (input.TakeByte() % 2 == 0) {
    ReadWriteRead(input.TakeRest());
  } else {
    WriteRead(input);
  }
  return 0;
}
