#pragma once

// The pkgmap of an SVR4 package: one line per path it delivers (and per information file), with its
// type, class, mode, owner and, for content, size and checksum.

#include <string>
#include <vector>

namespace standin {

// One line of a pkgmap. `path` is as written (absolute, or relative to BASEDIR); for 's' and 'l'
// entries `target` is the part after '='.
struct PkgmapEntry {
  int part = 1;
  char type = 0;
  std::string cls;
  std::string path;
  std::string target;
  bool hasMode = false;
  unsigned mode = 0;
  std::string owner, group;
  bool hasSize = false;
  unsigned long long size = 0, cksum = 0, mtime = 0;
};

struct Pkgmap {
  int parts = 1;
  unsigned long long blocks = 0;
  std::vector<PkgmapEntry> entries;
};

// Throws Failure (status 1) naming the line for anything it cannot read or a path with "..". The
// part count, like a datastream's, is 1 to kMaxParts.
Pkgmap ParsePkgmap(const std::string& text);
const int kMaxParts = 1000;

// The SVR4 checksum of a pkgmap line: the byte sum folded to 16 bits.
unsigned long long PkgmapChecksum(const std::string& data);

// Whether a pkgmap entry type is a plain file whose content travels in the package.
bool IsContentType(char type);
// The name of an entry's content inside the package: "root/<path>" or "reloc/<path>".
std::string MemberName(const PkgmapEntry& entry);

// The installed location (without the system root) of an entry of a package with `basedir`.
std::string ClientPath(const PkgmapEntry& entry, const std::string& basedir);

}  // namespace standin
