#pragma once

// SVR4 packages as pkgadd, pkginfo, pkgparam and pkgtrans are given them: a datastream file or a
// directory of package directories, each package its pkginfo, its pkgmap (pkgmap.h) and its files; and
// the admin file that answers pkgadd's and pkgrm's questions.

#include <map>
#include <string>
#include <vector>

#include "cpio_archive.h"
#include "pkgmap.h"
#include "text.h"

namespace standin {

struct Package {
  std::string inst;
  std::string pkginfoText;
  KeyValues info;
  std::string pkgmapText;
  Pkgmap map;
  // Package files by their name inside the package ("install/postinstall", "reloc/bin/x").
  std::map<std::string, Content> members;
};

// Reads every package of a datastream file or of a directory of package directories. Files of a
// package directory are read only when they are regular files, never through a symbolic link.
std::vector<Package> ReadPackageSource(const std::string& path);
// The datastream reader itself, on bytes already in memory (header, cpio archives, pkginfo and
// pkgmap); `name` names the datastream in messages. Throws Failure for anything it cannot read.
std::vector<Package> ReadDatastream(const std::string& name, const std::string& bytes);
// Writes the packages as a datastream file.
std::string WriteDatastream(const std::vector<Package>& packages);

// The admin file given with -a: missing or unreadable fails with status 4.
KeyValues ReadAdminFile(const std::string& path);

}  // namespace standin
