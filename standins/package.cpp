/*
 * Reads SVR4 packages either from a datastream or from package directories, and writes packages
 * back out as a datastream. ReadPackageSource checks whether the path is a directory and picks one
 * of the two readers. A datastream is a text header listing each package and its part count,
 * followed by cpio archives padded to 512-byte blocks. The first archive holds every package's
 * "<inst>/pkginfo" and "<inst>/pkgmap", and each later archive is one part of a package. Package
 * directories are read one path component at a time, never following a link. Both readers finish
 * in MakePackage, which parses pkginfo and pkgmap into a Package.
 */
#include "package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "failure.h"
#include "files.h"
#include "paths.h"
#include "text.h"

namespace standin {

namespace {

// The datastream's first line must be exactly this text; WriteDatastream writes it and
// ReadDatastream checks for it.
const char kDatastreamMagic[] = "# PaCkAgE DaTaStReAm";
// Ends the header's package lines; the first archive starts at the next 512-byte boundary after
// it.
const char kEndOfHeader[] = "# end of header";
const size_t kBlock = 512;

// Example: RoundUp(700, 512) is 1211 / 512 = 2, times 512 = 1024. RoundUp(512, 512) is 512 and
// RoundUp(0, 512) is 0.
size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A member name from an archive or a package directory: relative, no "..".
std::string CheckedMemberName(std::string name) {
  while (StartsWith(name, "./")) name = name.substr(2);
  // After the leading "./" parts are stripped, "./" alone is empty and is refused. So are absolute
  // names, names with any ".." component and names holding a NUL.
  if (name.empty() || name[0] == '/' || HasDotDot(name) || name.find('\0') != std::string::npos)
    throw Failure(1, "unsafe path \"" + name + "\" in package");
  // Collapses repeated slashes and "." parts, so "a//b/./c" is stored under the member key
  // "a/b/c".
  return NormalizePath(name);
}

// `source` (the datastream file or the package directory) names the package in messages.
Package MakePackage(const std::string& source, const std::string& inst, const std::string& pkginfoText,
                    const std::string& pkgmapText) {
  Package package;
  package.inst = inst;
  package.pkginfoText = pkginfoText;
  package.info = ParseKeyValues(pkginfoText);
  package.pkgmapText = pkgmapText;
  // A pkgmap that fails to parse is reported with its source and instance in front of the parser's
  // own message.
  try {
    package.map = ParsePkgmap(pkgmapText);
  } catch (const Failure& failure) {
    throw Failure(1, source + ": package " + inst + ": " + failure.what());
  }
  return package;
}

// --- Datastream --------------------------------------------------------------------------------

struct StreamPackage {
  std::string inst;
  // The part count declared in the header line, from 1 to kMaxParts.
  int parts = 0;
  bool hasPkginfo = false, hasPkgmap = false;
  Content pkginfo, pkgmap;
  // Counts the content archives given to this package. The package is complete once this reaches
  // `parts` and both pkginfo and pkgmap have been seen.
  int partsRead = 0;
  // Regular files of the content archives, keyed by their checked names. A name repeated in a
  // later archive replaces the earlier file.
  std::map<std::string, Content> members;
};

}  // namespace

std::vector<Package> ReadDatastream(const std::string& path, const std::string& bytes) {
  size_t lineEnd = bytes.find('\n');
  // The magic is compared with the whole first line, so a line that only begins with it is also
  // refused.
  if (lineEnd == std::string::npos || bytes.compare(0, lineEnd, kDatastreamMagic) != 0)
    throw Failure(1, path + ": not a package datastream");
  std::vector<StreamPackage> packages;
  size_t position = lineEnd + 1;
  for (;;) {
    lineEnd = bytes.find('\n', position);
    // A header line that has no newline, or is longer than 1024 bytes, is treated as a truncated
    // stream.
    if (lineEnd == std::string::npos || lineEnd - position > 1024)
      throw Failure(1, path + ": truncated datastream header");
    std::string line = bytes.substr(position, lineEnd - position);
    position = lineEnd + 1;
    if (line == kEndOfHeader) break;
    auto words = SplitWords(line);
    // Each header line must be "<inst> <parts> <third word>". Only the instance name and the part
    // count are checked; the third word just has to be there.
    if (words.size() != 3 || !IsValidPkgInst(words[0]))
      throw Failure(1, path + ": bad datastream header line \"" + line + "\"");
    StreamPackage package;
    package.inst = words[0];
    const unsigned long long parts = ParseNumber(words[1], 10, "part count");
    if (parts < 1 || parts > static_cast<unsigned>(kMaxParts))
      throw Failure(1, path + ": bad part count in \"" + line + "\"");
    package.parts = static_cast<int>(parts);
    packages.push_back(package);
  }
  if (packages.empty()) throw Failure(1, path + ": the datastream lists no package");

  // Example: a 90-byte header leaves position at 90, and the first archive is looked for at byte
  // 512.
  position = RoundUp(position, kBlock);
  // The loop below stops as soon as every package has its pkginfo, its pkgmap and all its parts.
  // Any bytes after that are never read.
  auto complete = [&packages] {
    for (const auto& p : packages)
      if (!p.hasPkginfo || !p.hasPkgmap || p.partsRead < p.parts) return false;
    return true;
  };
  while (!complete()) {
    // Archives are padded to whole blocks; skip blocks of padding between them.
    while (position < bytes.size() && bytes[position] == '\0') ++position;
    // Running out of bytes ends the loop quietly. The checks after the loop then name the package
    // that is still incomplete.
    if (position >= bytes.size()) break;
    std::vector<CpioEntry> entries;
    try {
      // Reading starts at `position`, and the rounding on the next line treats `position` as the
      // end of this archive.
      entries = ReadCpioArchive(bytes, position);
    } catch (const Failure& failure) {
      throw Failure(1, path + ": " + failure.what());
    }
    position = RoundUp(position, kBlock);
    // An archive is taken as a header archive if any of its entries is "<inst>/pkginfo" or
    // "<inst>/pkgmap" for an instance the header lists. Its other entries are ignored, and it does
    // not count as a part.
    bool headerArchive = false;
    for (const auto& entry : entries) {
      auto slash = entry.name.find('/');
      if (slash == std::string::npos) continue;
      std::string owner = entry.name.substr(0, slash), file = entry.name.substr(slash + 1);
      for (auto& p : packages)
        if (p.inst == owner && (file == "pkginfo" || file == "pkgmap")) {
          headerArchive = true;
          (file == "pkginfo" ? p.hasPkginfo : p.hasPkgmap) = true;
          (file == "pkginfo" ? p.pkginfo : p.pkgmap) = entry.data;
        }
    }
    // Later archives holding pkginfo or pkgmap again overwrite the earlier copies and still do not
    // count as parts.
    if (headerArchive) continue;
    // A content archive goes to the first package, in header order, that has both header files and
    // still wants parts. Parts are therefore expected package by package, in the order the header
    // lists the packages.
    auto owner = std::find_if(packages.begin(), packages.end(), [](const StreamPackage& p) {
      return p.hasPkginfo && p.hasPkgmap && p.partsRead < p.parts;
    });
    // Raised when every package already has all its parts, or when a content archive comes before
    // the header archive.
    if (owner == packages.end()) throw Failure(1, path + ": archive found where none was expected");
    ++owner->partsRead;
    for (const auto& entry : entries)
      if ((entry.mode & S_IFMT) == S_IFREG) owner->members[CheckedMemberName(entry.name)] = entry.data;
  }
  std::vector<Package> result;
  for (auto& p : packages) {
    if (!p.hasPkginfo || !p.hasPkgmap)
      throw Failure(1, path + ": the datastream lacks the pkginfo or pkgmap of " + p.inst);
    if (p.partsRead < p.parts)
      throw Failure(1, path + ": truncated datastream: package " + p.inst + " has " +
                           std::to_string(p.partsRead) + " of " + std::to_string(p.parts) + " parts");
    // The pkginfo and pkgmap contents are dereferenced here; the checks just above guarantee both
    // were seen.
    Package package = MakePackage(path, p.inst, *p.pkginfo, *p.pkgmap);
    package.members = std::move(p.members);
    result.push_back(std::move(package));
  }
  return result;
}

namespace {

// --- Package directories -----------------------------------------------------------------------

// Reads `relative` ("reloc/bin/x") below the package directory `dir`, following no symbolic link on
// the way, and only when it is a regular file: a link in a package directory would otherwise install
// (or put into a datastream) whatever file it points to, with the package's modes. False when the
// file does not exist.
bool ReadPackageFile(const std::string& dir, const std::string& relative, Content& content) {
  const std::string path = dir + "/" + relative;
  // The package directory itself is opened normally, links included. Only the components below it
  // are opened with O_NOFOLLOW.
  Descriptor current(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.valid()) throw Failure(1, "cannot open " + dir + ": " + ErrnoText());
  const std::vector<std::string> parts = PathComponents(relative);
  std::string walked = dir + "/";
  // Each component is opened from the descriptor of the one before it. Components before the last
  // must be directories; for "reloc/bin/x" that means "reloc", then "bin", then "x".
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Descriptor next(openat(current.get(), parts[i].c_str(),
                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY)));
    if (!next.valid()) {
      const int error = errno;
      struct stat info;
      // A link refused on the way gives ENOTDIR rather than ELOOP.
      if (fstatat(current.get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        throw Failure(1, walked + parts[i] + ": a symbolic link, which a package directory may not hold");
      // A missing component at any depth means the file is not there.
      if (error == ENOENT) return false;
      throw Failure(1, "cannot open " + path + ": " + ErrnoText(error));
    }
    current = std::move(next);
    walked += parts[i] + "/";
  }
  struct stat info;
  // The type is checked on the opened descriptor itself, so a FIFO or device opened non-blocking
  // is refused before any read is tried.
  if (fstat(current.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw Failure(1, path + ": not a regular file");
  std::string bytes;
  const int error = ReadWhole(current.get(), bytes);
  if (error != 0) throw Failure(1, "cannot read " + path + ": " + ErrnoText(error));
  // Stored as a shared const string, the Content type that both the members map and cpio entries
  // use.
  content = std::make_shared<const std::string>(std::move(bytes));
  return true;
}

std::string ReadPackageFileOrFail(const std::string& dir, const std::string& relative) {
  Content content;
  if (!ReadPackageFile(dir, relative, content))
    throw Failure(1, "cannot open " + dir + "/" + relative + ": No such file or directory");
  return *content;
}

// Every regular file below <dir>/<prefix>, by its name relative to `dir`.
void ReadTree(const std::string& dir, const std::string& prefix, std::map<std::string, Content>& members) {
  std::string folder = dir + "/" + prefix;
  struct stat info;
  // A package without an install/ folder simply adds no members.
  if (!Examine(folder, info)) return;
  if (!S_ISDIR(info.st_mode)) throw Failure(1, folder + ": not a directory");
  for (const auto& name : ListDirectory(folder)) {
    // `prefix` always ends in "/", so `folder + name` is a full path, e.g.
    // "<dir>/install/postinstall".
    if (!Examine(folder + name, info)) continue;
    if (S_ISDIR(info.st_mode)) {
      ReadTree(dir, prefix + name + "/", members);
    } else if (S_ISREG(info.st_mode)) {
      Content content;
      // Each file is read again through ReadPackageFile, so the no-link rule is enforced on
      // descriptors and not only by the Examine above.
      if (ReadPackageFile(dir, prefix + name, content)) members[prefix + name] = content;
    }
  }
}

Package ReadPackageDirectory(const std::string& dir, const std::string& inst) {
  Package package =
      MakePackage(dir, inst, ReadPackageFileOrFail(dir, "pkginfo"), ReadPackageFileOrFail(dir, "pkgmap"));
  ReadTree(dir, "install/", package.members);
  // Only content entries whose file exists are read. A file missing here is reported later, when
  // pkgadd's check finds the member absent.
  for (const auto& entry : package.map.entries) {
    if (!IsContentType(entry.type)) continue;
    std::string name = MemberName(entry);
    Content content;
    if (ReadPackageFile(dir, name, content)) package.members[name] = content;
  }
  return package;
}

std::vector<Package> ReadPackageDirectories(const std::string& dir) {
  struct stat info;
  // A single package directory, or a spool directory holding package directories.
  if (Examine(dir + "/pkgmap", info, true)) {
    std::string inst = Lookup(ParseKeyValues(ReadPackageFileOrFail(dir, "pkginfo")), "PKG");
    if (!IsValidPkgInst(inst)) throw Failure(1, dir + ": pkginfo has no valid PKG");
    return {ReadPackageDirectory(dir, inst)};
  }
  std::vector<std::string> names = ListDirectory(dir);
  // Sorted, so the packages of a spool folder come out in name order whatever order the directory
  // lists them in.
  std::sort(names.begin(), names.end());
  std::vector<Package> packages;
  for (const auto& name : names)
    if (IsValidPkgInst(name) && Examine(dir + "/" + name + "/pkgmap", info, true))
      packages.push_back(ReadPackageDirectory(dir + "/" + name, name));
  if (packages.empty()) throw Failure(1, dir + ": no packages in the directory");
  return packages;
}

}  // namespace

std::vector<Package> ReadPackageSource(const std::string& path) {
  struct stat info;
  // stat follows links, so a path that is a link to a directory is read as package directories.
  if (stat(path.c_str(), &info) != 0) throw Failure(1, "cannot open " + path + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return ReadPackageDirectories(path);
  return ReadDatastream(path, ReadFileOrFail(path));
}

std::string WriteDatastream(const std::vector<Package>& packages) {
  std::string out = std::string(kDatastreamMagic) + "\n";
  for (const auto& p : packages)
    out += p.inst + " " + std::to_string(p.map.parts) + " " + std::to_string(p.map.blocks) + "\n";
  out += std::string(kEndOfHeader) + "\n";
  out.resize(RoundUp(out.size(), kBlock), '\0');

  // Inode numbers count up across the whole stream, starting at 1, so every entry gets its own
  // number.
  unsigned long ino = 1;
  auto pad = [&out] { out.resize(RoundUp(out.size(), kBlock), '\0'); };
  for (const auto& p : packages) {
    // This first archive, made only of "<inst>/pkginfo" and "<inst>/pkgmap" for every package, is
    // the one ReadDatastream recognises as the header archive.
    AppendCpioEntry(out, p.inst + "/pkginfo", 0100644, p.pkginfoText, ino++);
    AppendCpioEntry(out, p.inst + "/pkgmap", 0100644, p.pkgmapText, ino++);
  }
  AppendCpioTrailer(out);
  pad();
  for (const auto& p : packages) {
    // One archive per part, in the same package order as the header, which is the order
    // ReadDatastream hands content archives out in.
    for (int part = 1; part <= p.map.parts; ++part) {
      if (part == 1) {
        // Part 1 also carries the plain pkginfo, the plain pkgmap and the install/ files. The
        // reader skips names without a slash, and keeps "install/..." entries as members.
        AppendCpioEntry(out, "pkginfo", 0100644, p.pkginfoText, ino++);
        AppendCpioEntry(out, "pkgmap", 0100644, p.pkgmapText, ino++);
        for (const auto& member : p.members)
          if (StartsWith(member.first, "install/"))
            AppendCpioEntry(out, member.first, 0100644, *member.second, ino++);
      }
      for (const auto& entry : p.map.entries) {
        if (entry.part != part || !IsContentType(entry.type)) continue;
        auto member = p.members.find(MemberName(entry));
        if (member == p.members.end())
          throw Failure(1,
                        "package " + p.inst + ": no file for " + entry.path + " (" + MemberName(entry) + ")");
        // Regular-file type bits combined with the pkgmap mode, or 0644 when the entry gives no
        // mode.
        AppendCpioEntry(out, member->first, 0100000 | (entry.hasMode ? entry.mode : 0644), *member->second,
                        ino++);
      }
      AppendCpioTrailer(out);
      pad();
    }
  }
  return out;
}

KeyValues ReadAdminFile(const std::string& path) {
  std::string content;
  try {
    // A missing file and a file that cannot be read both end in the same status 4 failure below;
    // the Failure from reading is dropped.
    if (ReadFile(path, content)) return ParseKeyValues(content);
  } catch (const Failure&) {
  }
  throw Failure(4, "cannot read the admin file " + path);
}

}  // namespace standin
