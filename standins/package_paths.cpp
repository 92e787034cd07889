#include "package_paths.h"

#include <sys/stat.h>

#include "failure.h"
#include "installed_packages.h"
#include "leftover_operations.h"
#include "operations_at.h"
#include "paths.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

// Why a package may not change what lies at `place`, or "": it is the package records folder, or lies
// in it (a package's record, or an operation's folder), whether as written or through links on the way.
std::string LeadsIntoRecords(const Place& place) {
  // Where the records folder lies, once it is there: the package tools never move it.
  static bool known = false;
  static struct stat records;
  if (!known) {
    Descriptor folder;
    if (!OpenPackageRecords(folder)) return "";
    if (fstat(folder.get(), &records) != 0)
      throw Failure(1, "cannot examine " + PackageRecordsDir() + ": " + ErrnoText());
    known = true;
  }
  const auto isRecords = [](dev_t device, ino_t inode) {
    return device == records.st_dev && inode == records.st_ino;
  };
  for (size_t i = 0; i < place.route.size(); ++i) {
    if (!isRecords(place.route[i].device, place.route[i].inode)) continue;
    const std::string entry = i + 1 < place.route.size() ? place.route[i + 1].name : place.name;
    OperationFolder folder;
    return std::string("it leads into ") +
           (ReadOperationFolderName(entry, folder) ? "a folder the package operations keep"
                                                   : "the package records") +
           ", " + PackageRecordsDir() + "/" + entry;
  }
  // Its mode and owner are the package database's, which every tool must be able to read.
  struct stat info;
  if (place.name != "." && ExamineAt(place.directory.get(), place.name, info, place.shown) &&
      isRecords(info.st_dev, info.st_ino))
    return "it is the folder of the package records, " + PackageRecordsDir();
  return "";
}

}  // namespace

bool FindPackagePlace(const std::string& path, Place& place, const std::string& refusing) {
  if (!FindPlace(path, place)) return false;
  const std::string refused = LeadsIntoRecords(place);
  if (!refused.empty()) throw Failure(1, refusing + refused);
  return true;
}

bool InsideRoot(const std::string& physical) {
  const std::string& root = SystemRoot();
  return root.empty() || physical == root || StartsWith(physical, root + "/");
}

bool ResolveLexically(const std::string& absolute, std::string& resolved) {
  std::vector<std::string> parts;
  for (const std::string& part : PathComponents(absolute)) {
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      return false;
    } else {
      parts.pop_back();
    }
  }
  resolved.clear();
  for (const auto& part : parts) resolved += "/" + part;
  if (resolved.empty()) resolved = "/";
  return true;
}

}  // namespace standin
