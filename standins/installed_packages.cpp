#include "installed_packages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "failure.h"
#include "file_lock.h"
#include "journal.h"
#include "operations_at.h"
#include "package_paths.h"
#include "paths.h"
#include "system_root.h"
#include "text.h"

namespace standin {

std::string PackageRecordsDir() { return RootPath(kPackageRecords); }

bool OpenPackageRecords(Descriptor& records) { return FindDirectory(kPackageRecords, records); }

FileLock LockPackageDatabase(FileLock::Mode mode) {
  return FileLock("/var/sadm/install/.lockfile", mode, "the package database");
}

namespace {

// The record folder of `inst` in `records`, open (O_PATH): false when there is none, or when what
// stands there is not a directory.
bool OpenRecord(int records, const std::string& inst, Descriptor& record) {
  const std::string shown = PackageRecordsDir() + "/" + inst;
  struct stat info;
  if (!ExamineAt(records, inst, info, shown) || !S_ISDIR(info.st_mode)) return false;
  return OpenAt(records, inst, O_PATH | O_DIRECTORY, record, shown);
}

}  // namespace

std::vector<std::string> InstalledInstances() {
  Descriptor records;
  if (!OpenPackageRecords(records)) return {};
  std::vector<std::string> names;
  for (const std::string& name : ListDirectoryAt(records.get(), PackageRecordsDir())) {
    Descriptor record;
    struct stat info;
    if (IsValidPkgInst(name) && OpenRecord(records.get(), name, record) &&
        ExamineAt(record.get(), "pkginfo", info, PackageRecordsDir() + "/" + name + "/pkginfo"))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadRecordFile(const std::string& inst, const std::string& relative, std::string& content) {
  Descriptor records, folder;
  if (!OpenPackageRecords(records) || !OpenRecord(records.get(), inst, folder)) return false;
  std::string shown = PackageRecordsDir() + "/" + inst;
  const std::string name = BaseName(relative);
  // One folder at most ("install/depend"), opened itself as the record is.
  if (relative.find('/') != std::string::npos) {
    const std::string within = DirName(relative);
    shown += "/" + within;
    Descriptor inner;
    struct stat info;
    if (!ExamineAt(folder.get(), within, info, shown) || !S_ISDIR(info.st_mode) ||
        !OpenAt(folder.get(), within, O_PATH | O_DIRECTORY, inner, shown))
      return false;
    folder = std::move(inner);
  }
  return ReadFileAt(folder.get(), name, content, shown + "/" + name);
}

InstalledPackage LoadInstalled(const std::string& inst) {
  InstalledPackage package;
  package.inst = inst;
  std::string pkginfo, pkgmap;
  if (!ReadRecordFile(inst, "pkginfo", pkginfo))
    throw Failure(1,
                  "cannot open " + PackageRecordsDir() + "/" + inst + "/pkginfo: " + std::strerror(ENOENT));
  package.info = ParseKeyValues(pkginfo);
  if (ReadRecordFile(inst, "pkgmap", pkgmap)) package.map = ParsePkgmap(pkgmap);
  return package;
}

bool RemoveInstalledPath(Journal& journal, const std::string& client, char type) {
  // The root directory holds every other path: a package that lists it never takes it away.
  if (client == "/") return false;
  Place place;
  if (!FindPackagePlace(client, place, "cannot remove " + RootPath(client) + ": ")) return false;
  struct stat info;
  if (!Examine(place, info)) return false;
  if (S_ISDIR(info.st_mode)) return (type == 'd' || type == 'x') && journal.RemoveDirectory(place);
  journal.Save(place, false);
  return true;
}

std::vector<std::string> PathsOfOtherPackages(const std::string& skip) {
  std::vector<std::string> paths;
  for (const auto& inst : InstalledInstances()) {
    if (inst == skip) continue;
    // A record that cannot be read fails the step, as its paths would be taken for nobody's; one that
    // reads but cannot be understood keeps nothing of its own.
    std::string pkginfo, pkgmap;
    if (!ReadRecordFile(inst, "pkginfo", pkginfo) || !ReadRecordFile(inst, "pkgmap", pkgmap)) continue;
    try {
      const std::string basedir = Lookup(ParseKeyValues(pkginfo), "BASEDIR", "/");
      for (const auto& entry : ParsePkgmap(pkgmap).entries)
        if (entry.type != 'i') paths.push_back(ClientPath(entry, basedir));
    } catch (const Failure&) {
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace standin
