// The agent options file "/etc/OskelAgentConfig" and the option texts callers pass by name. The first
// byte picks:
// - a file: the rest is the file, loaded into a fresh options object (which never throws) and parsed
//   by lin_etcconfig_t, whose lookups then read the name of the file's first key in every type; the
//   first line's value is what the line holds.
// - a list: CAgentOptions::ParseUIntSet on the rest.
// - a setting: a name and a value for CAgentOptions::SetOption, then the converting accessors.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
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

// The first line of a file that parsed, read the plain way (the line in wide text, trimmed and split
// at its first '='), is what a lookup of its name gives.
void CheckFirstLine(const lin::lin_etcconfig_t& config, const std::string& text) {
  const wchar_t kBlanks[] = L" \t\r\n";
  const std::wstring line = util::trim(util::utf8_to_unicode(text.substr(0, text.find('\n'))), kBlanks);
  if (line.empty() || line[0] == L'#') return;
  const std::wstring::size_type equals = line.find(L'=');
  fuzz::Check(equals != std::wstring::npos, "a line without '=' parses", text);
  const std::wstring name = util::trim(line.substr(0, equals), kBlanks);
  std::wstring value;
  fuzz::Check(config.GetValue(name, value), "the first name is not found", text);
  fuzz::Check(value == util::trim(line.substr(equals + 1), kBlanks), "the first value reads back changed",
              text);
}

void LoadFile(const std::string& text) {
  const std::string path = Folder().file("OskelAgentConfig");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  CAgentOptions options;
  options.Load(path);
  ReadConverted(options);

  boost::shared_ptr<lin::lin_etcconfig_t> config;
  try {
    config = lin::lin_etcconfig_t::Parse(path);
  } catch (const std::exception&) {
    return;
  }
  fuzz::Check(config != nullptr, "an existing options file parses to nothing");
  CheckFirstLine(*config, text);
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
