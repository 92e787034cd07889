#pragma once

#include <string>

// A package's name as read from a package file. Its document: root "LinuxPackageName" with the
// attribute "PackageName".
struct SLinuxPackageName {
  SLinuxPackageName() = default;
  explicit SLinuxPackageName(const std::string& packageName);

  std::string PackageName;

  bool operator==(const SLinuxPackageName& other) const;

  static std::string Serialize(const SLinuxPackageName& record);
  static SLinuxPackageName Deserialize(const std::string& text);
};
