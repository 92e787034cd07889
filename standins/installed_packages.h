#pragma once

// The installed packages: their records under <root>/var/sadm/pkg, one folder per package instance
// (pkginfo, pkgmap and install/), and the lock of the package database that guards them.

#include <string>
#include <vector>

#include "descriptor.h"
#include "file_lock.h"
#include "pkgmap.h"
#include "text.h"

namespace standin {

class Journal;

// Where the package records lie in the installed system: one folder per package instance.
inline constexpr char kPackageRecords[] = "/var/sadm/pkg";

std::string PackageRecordsDir();  // <root>/var/sadm/pkg, for messages and package scripts
// The records folder, open (O_PATH); false when it is not there.
bool OpenPackageRecords(Descriptor& records);
// The lock of the package database (<root>/var/sadm/install/.lockfile): pkgadd and pkgrm hold it
// exclusively for their whole operation, pkginfo shares it to list what is installed.
FileLock LockPackageDatabase(FileLock::Mode mode);
// The instances whose record holds a pkginfo, sorted.
std::vector<std::string> InstalledInstances();
struct InstalledPackage {
  std::string inst;
  KeyValues info;
  Pkgmap map;
};
InstalledPackage LoadInstalled(const std::string& inst);
// Reads the file `relative` ("pkgmap", "install/depend") of the record of `inst`, never through a link;
// false when the record or the file is not there.
bool ReadRecordFile(const std::string& inst, const std::string& relative, std::string& content);

// Removes an installed path of type `type` through the journal, which keeps it until the operation
// completes: a directory only when empty, never through a link, never the root directory. Returns
// false when the path stays (a directory that is not empty or not listed as one) or is not there;
// throws when it cannot be reached, looked at or moved aside, or leads into the package records.
bool RemoveInstalledPath(Journal& journal, const std::string& client, char type);
// The installed paths of every installed package except `skip` (one instance name or empty).
std::vector<std::string> PathsOfOtherPackages(const std::string& skip);

}  // namespace standin
