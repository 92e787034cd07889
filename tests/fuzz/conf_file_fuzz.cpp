// The agent configuration file: wdrcommonlib::conffile::CConfFile::Load with the upgrade of old key
// names, and UpgradeConfFile on its own. The first byte picks:
// - a file: the rest is the file. A file that loads is saved with every key (or refused for a value
//   that cannot stay on its line); that file loads into a fresh object and saves to the same keys and
//   values (the head, with its time, aside).
// - records: group and key names (old and new ones among them) with values. The upgrade keeps every
//   record and value, renames only old names, and a second upgrade finds nothing left to rename.
// - a value: the rest is a key's text, read by the typed holders of each type with bounds. A read
//   gives a value within the holder's bounds.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "conffile/conf_file.h"
#include "conffile/conf_file_param.h"
#include "conffile/conf_file_upgrade.h"
#include "fuzz_support.h"
#include "support/scoped_temp_dir.h"

namespace {

using wdrcommonlib::conffile::CConfFile;
using Records = std::vector<std::shared_ptr<configparserlib::CParamRecord>>;

const scoped_temp_dir_t& Folder() {
  static const scoped_temp_dir_t folder;
  return folder;
}

// The saved file from its first section on: the head holds the time its object was made.
std::string Sections(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string::size_type first = text.find("\n[");
  return first == std::string::npos ? text : text.substr(first + 1);
}

void LoadSaveLoad(const std::string& text) {
  const std::string path = Folder().file("oskel.ini");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  CConfFile loaded;
  try {
    loaded.Load(path);
  } catch (const std::exception&) {
    return;
  }
  loaded.GetDiff();
  const std::string first = Folder().file("first.ini");
  const std::string second = Folder().file("second.ini");
  try {
    loaded.Save(CUtf8String(first), 0, 0);
  } catch (const std::exception& e) {
    // The reader takes a carriage return or NUL inside a value; the writer refuses to write one, with
    // a message naming the key, rather than break the key's line.
    fuzz::Check(std::string(e.what()).find("which a line of an INI file cannot hold") != std::string::npos,
                "a loaded configuration does not save", text + "\n" + e.what());
    return;
  }
  try {
    CConfFile again;
    again.Load(first);
    again.Save(CUtf8String(second), 0, 0);
  } catch (const std::exception& e) {
    fuzz::Fail("a saved configuration does not load and save again", text + "\n" + e.what());
  }
  fuzz::Check(Sections(first) == Sections(second), "configuration load, save, load, save",
              Sections(first) + "---\n" + Sections(second));
}

void Upgrade(fuzz::Input& input) {
  static const char* const kGroups[] = {"general", "skyport", "core", "connectionSecurity"};
  static const char* const kNames[] = {"agentpath",   "agentidPath",     "logsfolder", "temporaryDirectory",
                                       "crlLiveTime", "httpProxyPasswd", "agentPath",  "AgentPath"};
  Records records;
  while (input.Left() > 0) {
    const uint8_t pick = input.TakeByte();
    const std::string group = pick & 0x80 ? input.TakeString(16) : kGroups[pick % 4];
    const std::string name = pick & 0x40 ? input.TakeString(16) : kNames[(pick >> 2) % 8];
    records.push_back(std::make_shared<configparserlib::CParamRecord>(group, name, input.TakeString(32),
                                                                      input.TakeString(16)));
  }
  Records upgraded = records;
  const bool renamed = wdrcommonlib::conffile::UpgradeConfFile(upgraded);
  fuzz::Check(upgraded.size() == records.size(), "the upgrade changes the record count");
  bool anyRenamed = false;
  for (size_t i = 0; i < records.size(); ++i) {
    fuzz::Check(upgraded[i]->GetValue() == records[i]->GetValue() &&
                    upgraded[i]->GetDescription() == records[i]->GetDescription(),
                "the upgrade changes a value or description");
    if (upgraded[i] != records[i]) anyRenamed = true;
  }
  fuzz::Check(renamed == anyRenamed, "the upgrade's result does not say whether it renamed");
  fuzz::Check(!wdrcommonlib::conffile::UpgradeConfFile(upgraded), "a second upgrade renames again");
}

// Registers a holder with bounds, sets the text and reads it.
template <class T>
void TypedRead(const std::string& text, T min, T max, T fallback) {
  configparserlib::CConfigArea area;
  wdrcommonlib::conffile::CConfFileParam<T> holder("backup", "key", min, max);
  holder.Register(area, fallback, "", true);
  holder.GetParam()->SetValue(CUtf8String(text));
  T value = fallback;
  try {
    value = holder.Get();
  } catch (const std::exception&) {
    return;
  }
  fuzz::Check(!(value < min) && !(max < value) && value == value, "a typed read outside its bounds", text);
}

void TypedReads(const std::string& text) {
  TypedRead<unsigned int>(text, 1, 19, 10);
  TypedRead<unsigned long>(text, 0, 4096, 168);
  TypedRead<float>(text, 0.01f, 1.0f, 0.9f);
  TypedRead<bool>(text, false, true, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  switch (input.TakeByte() % 3) {
    case 0:
      LoadSaveLoad(input.TakeRest());
      break;
    case 1:
      Upgrade(input);
      break;
    default:
      TypedReads(input.TakeRest());
      break;
  }
  return 0;
}
