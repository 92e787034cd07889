#pragma once

// SVR4 packages as the packaging stand-ins see them: the pkgmap, a package read from a datastream
// file or a package directory, the ASCII cpio archives of a datastream, and the installed-package
// records under <root>/var/sadm/pkg.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "beneath_root.h"
#include "standin.h"

namespace standin {

class Journal;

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

// The bytes of a package file, shared: every hard link of an archive entry names the same content,
// and a copy per link would let a small datastream claim any amount of memory.
using Content = std::shared_ptr<const std::string>;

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

// --- cpio --------------------------------------------------------------------------------------

struct CpioEntry {
  std::string name;
  unsigned mode = 0;
  Content data;
};

// Reads one archive ("070701", "070702" or "070707" headers) starting at `offset`, which is left
// just after the trailer entry. Throws Failure on a bad magic, a bad field or truncated data.
std::vector<CpioEntry> ReadCpioArchive(const std::string& bytes, size_t& offset);
// Appends one "070701" entry; `AppendCpioTrailer` closes the archive.
void AppendCpioEntry(std::string& out, const std::string& name, unsigned mode, const std::string& data,
                     unsigned long ino);
void AppendCpioTrailer(std::string& out);

// --- Installed packages ------------------------------------------------------------------------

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
// The installed location (without the system root) of an entry of a package with `basedir`.
std::string ClientPath(const PkgmapEntry& entry, const std::string& basedir);
// Instance patterns as the SVR4 tools take them: shell wildcards, and "pkg.*" also selects "pkg".
bool MatchesInstance(const std::string& pattern, const std::string& inst);

// Paths outside the system root are never written: a package's paths are checked lexically when read,
// and every step reaches its path from the root without leaving it (FindPlace).
bool InsideRoot(const std::string& physical);
// Why a package may not change the path found at `place`, or "": it lies in the package records (a
// package's record, or an operation's folder), whether as written or through links on the way. The
// package tools alone change what is there.
std::string LeadsIntoRecords(const Place& place);
// Resolves "." and ".." of an absolute path lexically; false when it climbs above "/".
bool ResolveLexically(const std::string& absolute, std::string& resolved);
// Removes an installed path of type `type` through the journal, which keeps it until the operation
// completes: a directory only when empty, never through a link, never the root directory. Returns
// false when the path stays (a directory that is not empty or not listed as one) or is not there;
// throws when it cannot be reached, looked at or moved aside, or leads into the package records.
bool RemoveInstalledPath(Journal& journal, const std::string& client, char type);
// The installed paths of every installed package except `skip` (one instance name or empty).
std::vector<std::string> PathsOfOtherPackages(const std::string& skip);

// The admin file given with -a: missing or unreadable fails with status 4.
KeyValues ReadAdminFile(const std::string& path);

// Environment for package scripts: the package parameters, then the standard variables.
Args ScriptEnvironment(const KeyValues& info, const std::string& inst, const std::string& basedir,
                       bool update);

// Runs a package script with /bin/sh; its output passes through. Exit statuses 0, 2 (warning),
// 10 and 20 (reboot wanted) succeed; any other fails with "<what> failed with exit status N".
void RunPackageScript(const std::string& what, const std::string& path, const Args& environment,
                      const std::string* input);

}  // namespace standin
