#pragma once

#include <cstdint>
#include <string>

#include "text/version.h"

// The installed snapshot driver's version and the number of its patch package. Its document:
// root "DriverVersion" with "VersionStr", a child "Version" with the parts and a child "PatchPackage"
// with "Number".
struct SLinuxQdDriverVersion {
  SVersion Version;
  std::uint64_t PatchPackageNumber = 0;

  bool operator==(const SLinuxQdDriverVersion& other) const;

  static std::string Serialize(const SLinuxQdDriverVersion& record);
  // Reads "VersionStr" (the "Version" child is not read) and the patch package number.
  static SLinuxQdDriverVersion Deserialize(const std::string& text);
};
