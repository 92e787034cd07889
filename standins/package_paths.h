#pragma once

// Where the paths a package delivers may lie: beneath the system root (beneath_root.h), and never in the
// package records, which the package tools alone change.

#include <string>

#include "beneath_root.h"

namespace standin {

// Finds where the package path `path` lies, as FindPlace does: false when a directory on the way is not
// there; throws as FindPlace does. A path that is the package records folder (var/sadm/pkg), or leads
// into it (another package's record, an operation's folder) as written or through links on the way,
// throws Failure (status 1): `refusing` followed by the reason, "it leads into the package records,
// <root>/var/sadm/pkg/<name>". Every step on a package's path, and every undo step, finds its place so.
bool FindPackagePlace(const std::string& path, Place& place, const std::string& refusing);

// Whether the physical path `physical` lies in the system root (or is the root).
bool InsideRoot(const std::string& physical);
// Resolves "." and ".." of an absolute path lexically; false when it climbs above "/".
bool ResolveLexically(const std::string& absolute, std::string& resolved);

}  // namespace standin
