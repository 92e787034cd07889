#pragma once

#include <string>

namespace posixsysteminfolib {
namespace system {

// The one-line release files of the Red Hat family ("/etc/system-release", "/etc/centos-release",
// "/etc/oracle-release").
struct SSystemReleaseInfo {
  // "rhel", "CentOS" or "ol".
  std::string id;
  // Four parts, "7.9.2009.0".
  std::string version;
  // The content without surrounding white space.
  std::string prettyName;

  static SSystemReleaseInfo FromContent(const std::string& content);
  // On failure: a warning and three empty texts.
  static SSystemReleaseInfo TryFromContent(const std::string& content);
  // Logs the file's text before it is parsed.
  static SSystemReleaseInfo FromFile(const std::string& path);
  // On failure: a warning and three empty texts.
  static SSystemReleaseInfo TryFromFile(const std::string& path);
};

}  // namespace system
}  // namespace posixsysteminfolib
