#pragma once

// Paths of the system root, reached from a descriptor of the root and never out of it. A step on a path
// of the root first finds the directory that holds the path, one component at a time, each opened
// without following a link (a link on the way is read and followed by hand), and then acts on that
// directory's descriptor and the name in it (operations_at.h): a link swapped in between a check and a
// change is never followed, and no step acts on anything outside the root.
//
// A symbolic link met on the way is followed as the kernel would follow it, as long as that stays in
// the root: a relative target from the directory the link lies in, an absolute one when it names the
// root or a path under it (pkgadd writes a package's absolute link target so, placed under the root).
// A link that leads out of the root, by an absolute target elsewhere or by ".." above the root, is
// refused, and so is a chain of more than 40 links.

#include <sys/types.h>

#include <string>
#include <vector>

#include "descriptor.h"
#include "operations_at.h"

namespace standin {

// One directory on the way to a place: its identity and its name in the directory above it.
struct RouteStep {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

// Where a path of the installed system lies: the directory that holds it, open (O_PATH), and its name
// there. The root itself lies in itself as ".".
struct Place {
  // The path of the installed system it was found for.
  std::string path;
  Descriptor directory;
  std::string name;
  // The path under the system root, for messages.
  std::string shown;
  // The directories below the root on the way to `directory`, itself included (none for the root), as
  // they lie on disk: links followed.
  std::vector<RouteStep> route;
};

// The status of what lies at `place` (lstat): false when it is not there; throws as ExamineAt does.
inline bool Examine(const Place& place, struct stat& info) {
  return ExamineAt(place.directory.get(), place.name, info, place.shown);
}

// Finds where `path` (a plain absolute path of the installed system, "/opt/pkg/file") lies. False when a
// directory on the way is not there: ENOENT, or something other than a directory or a link standing
// where a directory should (ENOTDIR). Throws Failure (status 1), naming the path, when a link on the way
// leads out of the root, or a directory on the way cannot be opened or examined. A package's paths are
// found with FindPackagePlace (package_paths.h), which also keeps them out of the package records.
bool FindPlace(const std::string& path, Place& place);
// The directory `path` itself, open (O_PATH), a link at its end followed as those on the way. False
// when it is not there or is not a directory; throws as FindPlace does.
bool FindDirectory(const std::string& path, Descriptor& directory);
// The directory `path`, made with its missing parents (mode 0755) when it is not there, open (O_PATH).
// Throws Failure (status 1) when it cannot be reached or made.
Descriptor MakeDirectories(const std::string& path);
// Reads the file `path` of the installed system (a settings file of the root), a link at its end
// followed as those on the way and the file itself opened without following one: false when it is not
// there; throws Failure (status 1) as FindPlace and ReadFileAt do.
bool ReadRootFile(const std::string& path, std::string& content);

}  // namespace standin
