#pragma once

#include <string>

// A pattern of package names. Its document: root "LinuxQdPackageNamePattern" with the attribute
// "PackagePattern".
struct SLinuxQdPackageNamePattern {
  std::string PackagePattern;

  bool operator==(const SLinuxQdPackageNamePattern& other) const;

  static std::string Serialize(const SLinuxQdPackageNamePattern& record);
  // A failure carries "Failed to parse SLinuxQdPackageNamePattern from string <text>".
  static SLinuxQdPackageNamePattern Deserialize(const std::string& text);
};
