// The agent options file "/etc/OskelAgentConfig" and the option texts callers pass by name. The first
// byte picks:
// - a file: the rest is the file, loaded into a fresh options object (which never throws) and parsed
//   by lin_etcconfig_t, whose lookups then read the name of the file's first key in every type. The
//   file is read as the plain way reads it (each line decoded whole, trimmed and split at its first
//   '='): a file it takes gives each line's value under its name, and a file it refuses is refused
//   at the same line for the same reason.
// - a list: CAgentOptions::ParseUIntSet on the rest.
// - a setting: a name and a value for CAgentOptions::SetOption, then the converting accessors.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "options/agent_options.h"
#include "options/etc_config.h"
#include "support/scoped_temp_dir.h"
#include "text/string_helpers.h"
#include "text/utf8_decoding.h"

namespace {

const scoped_temp_dir_t& Folder() {
  static const scoped_temp_dir_t folder;
  return folder;
}

// Every converting accessor: they compute from loaded values, so they see what a file can set.
void ReadConverted(const CAgentOptions& options) {
  options.GetRepoBusyTimeoutMs();
  options.GetMtaThreadMaxIdleMs();
  options.GetThrottlingAsyncSyncRatio();
  options.GetThrottlingMaxRatio();
  options.GetSharedMemBufferSize();
  options.GetReFSFileGrowthSize();
  options.IsDataMoverLegacyIOMode();
  try {
    options.GetTempFolderOverride();
  } catch (const std::exception&) {
  }
}

// The plain reading of an options file: each line decoded whole to wide text, trimmed, skipped when
// empty or a comment, and split at its first '='. What it refuses, it refuses with the start of the
// reader's failure text; what it takes is each name (lower-cased) with its value.
struct plain_reading_t {
  std::string refusal;
  std::map<std::wstring, std::wstring> values;
};

plain_reading_t ReadPlainly(const std::string& text) {
  const wchar_t kBlanks[] = L" \t\r\n";
  plain_reading_t reading;
  unsigned number = 0;
  for (size_t begin = 0; begin < text.size(); ++number) {
    const size_t end = std::min(text.find('\n', begin), text.size() - 1) + 1;
    const std::string raw = text.substr(begin, end - begin);
    begin = end;
    std::wstring line;
    try {
      line = util::trim(util::utf8_to_unicode(raw), kBlanks);
    } catch (const std::exception&) {
      reading.refusal = "Multibyte UTF8 string cannot be converted to unicode string.";
      return reading;
    }
    if (line.empty() || line[0] == L'#') continue;
    const std::wstring::size_type equals = line.find(L'=');
    if (equals == std::wstring::npos) {
      reading.refusal = "Incorrect string at line " + std::to_string(number + 1) + ": '";
      return reading;
    }
    const std::wstring name = util::to_lower(util::trim(line.substr(0, equals), kBlanks));
    if (!reading.values.emplace(name, util::trim(line.substr(equals + 1), kBlanks)).second) {
      reading.refusal = "Option is duplicated at line " + std::to_string(number + 1) + ": '";
      return reading;
    }
  }
  return reading;
}

void LoadFile(const std::string& text) {
  const std::string path = Folder().file("OskelAgentConfig");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  CAgentOptions options;
  options.Load(path);
  ReadConverted(options);

  const plain_reading_t plain = ReadPlainly(text);
  boost::shared_ptr<lin::lin_etcconfig_t> config;
  try {
    config = lin::lin_etcconfig_t::Parse(path);
  } catch (const std::exception& e) {
    fuzz::Check(
        !plain.refusal.empty() && std::string(e.what()).compare(0, plain.refusal.size(), plain.refusal) == 0,
        "a file is refused otherwise than the plain reading refuses it",
        plain.refusal + "\n" + e.what() + "\n" + text);
    return;
  }
  fuzz::Check(config != nullptr, "an existing options file parses to nothing");
  fuzz::Check(plain.refusal.empty(), "a file the plain reading refuses parses", plain.refusal + "\n" + text);
  for (const auto& option : plain.values) {
    std::wstring value;
    fuzz::Check(config->GetValue(option.first, value) && value == option.second,
                "a name does not read its line's value", text);
  }
  const std::string name = text.substr(0, text.find('='));
  std::wstring wide;
  try {
    wide = util::trim(util::utf8_to_unicode(name), L" \t\r\n");
  } catch (const std::exception&) {
    return;
  }
  std::wstring value;
  int16_t int16 = 0;
  uint32_t uint32 = 0;
  uint64_t uint64 = 0;
  bool flag = false;
  config->GetValue(wide, value);
  config->GetInt16(wide, int16);
  config->GetUInt32(wide, uint32);
  config->GetBool(wide, flag);
  try {
    config->GetUInt64(wide, uint64);
  } catch (const std::exception&) {
  }
}

void SetOption(fuzz::Input& input) {
  const std::string name = input.TakeString(64);
  const std::string value = input.TakeRest();
  CAgentOptions options;
  try {
    options.SetOption(name, value);
  } catch (const std::exception&) {
  }
  ReadConverted(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  switch (input.TakeByte() % 3) {
    case 0:
      LoadFile(input.TakeRest());
      break;
    case 1:
      CAgentOptions::ParseUIntSet(input.TakeRest());
      break;
    default:
      SetOption(input);
      break;
  }
  return 0;
}
