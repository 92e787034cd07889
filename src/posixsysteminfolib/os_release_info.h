#pragma once

#include <string>

namespace posixsysteminfolib {
namespace system {

// The keys of an os-release file that the detection reads. A key missing from the file reads as
// "unknown"; only VERSION_ID is mandatory.
struct SOsReleaseInfo {
  std::string name;             // NAME
  std::string id;               // ID
  std::string version;          // VERSION
  std::string versionId;        // VERSION_ID
  std::string versionCodename;  // VERSION_CODENAME
  std::string prettyName;       // PRETTY_NAME

  static SOsReleaseInfo FromContent(const std::string& content);
  // On failure: a warning, and "unknown" in every field but an empty PRETTY_NAME.
  static SOsReleaseInfo TryFromContent(const std::string& content);
  // With `logContent`, the file's text is logged before it is parsed.
  static SOsReleaseInfo FromFile(const std::string& path, bool logContent);
  // On failure: a warning, and "unknown" in every field.
  static SOsReleaseInfo TryFromFile(const std::string& path, bool logContent);
};

}  // namespace system
}  // namespace posixsysteminfolib
