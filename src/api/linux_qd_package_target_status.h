#pragma once

#include <string>
#include <vector>

// A package as the package commands report it, with the installed packages it conflicts with. Its
// document: root "LinuxQdPackageTargetStatus" with "Name", "Description", "VersionStr" and "Release",
// and a child "Conflicts" holding one "PackageName" per conflict, the name as its text (always
// written, empty or not; a missing one reads as no conflicts).
//
// Conflict names are texts, and reading condenses blanks in texts: a name with leading, trailing or
// doubled blanks does not come back unchanged. The attributes do.
struct SLinuxQdPackageTargetStatus {
  SLinuxQdPackageTargetStatus() = default;
  SLinuxQdPackageTargetStatus(const std::string& name, const std::string& description,
                              const std::string& versionStr, const std::string& release,
                              const std::vector<std::string>& conflicts);

  std::string Name;
  std::string Description;
  std::string VersionStr;
  std::string Release;
  std::vector<std::string> Conflicts;

  bool operator==(const SLinuxQdPackageTargetStatus& other) const;

  // "Name '<Name>', Description '<Description>', Version '<VersionStr>', Release '<Release>',
  // Conflicts '<names joined by ", ">'", for the log.
  static std::string ToString(const SLinuxQdPackageTargetStatus& record);
  static std::string Serialize(const SLinuxQdPackageTargetStatus& record);
  static SLinuxQdPackageTargetStatus Deserialize(const std::string& text);
};

// The list of statuses the package commands print: root "LinuxQdPackageTargetStatusVec" holding one
// "LinuxQdPackageTargetStatus" per status, in order. Reading skips children with other names.
struct SLinuxQdPackageTargetStatusVec : std::vector<SLinuxQdPackageTargetStatus> {
  using std::vector<SLinuxQdPackageTargetStatus>::vector;

  static std::string Serialize(const std::vector<SLinuxQdPackageTargetStatus>& statuses);
  static std::vector<SLinuxQdPackageTargetStatus> Deserialize(const std::string& text);
};
