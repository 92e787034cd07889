#include "package.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "journal.h"
#include "leftover_operations.h"

namespace standin {

namespace {

const char kDatastreamMagic[] = "# PaCkAgE DaTaStReAm";
const char kEndOfHeader[] = "# end of header";
const size_t kBlock = 512;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

unsigned long long ParseNumber(const std::string& text, int base, const std::string& what) {
  if (text.empty()) throw Failure(1, "invalid " + what + " \"" + text + "\"");
  unsigned long long value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      throw Failure(1, "invalid " + what + " \"" + text + "\"");
    if (digit >= base) throw Failure(1, "invalid " + what + " \"" + text + "\"");
    value = value * base + digit;
    if (value > (1ULL << 48)) throw Failure(1, what + " out of range: " + text);
  }
  return value;
}

// A count or number that must lie in [low, high], checked before it is narrowed to its field.
unsigned long long ParseInRange(const std::string& text, int base, const std::string& what,
                                unsigned long long low, unsigned long long high) {
  unsigned long long value = ParseNumber(text, base, what);
  if (value < low || value > high)
    throw Failure(
        1, what + " " + text + " out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  return value;
}

// A member name from an archive or a package directory: relative, no "..".
std::string CheckedMemberName(std::string name) {
  while (StartsWith(name, "./")) name = name.substr(2);
  if (name.empty() || name[0] == '/' || HasDotDot(name) || name.find('\0') != std::string::npos)
    throw Failure(1, "unsafe path \"" + name + "\" in package");
  return NormalizePath(name);
}

void CheckPath(const std::string& path, size_t lineNumber) {
  if (path.empty() || HasDotDot(path))
    throw Failure(1, "pkgmap line " + std::to_string(lineNumber) + ": unsafe path \"" + path + "\"");
}

// `source` (the datastream file or the package directory) names the package in messages.
Package MakePackage(const std::string& source, const std::string& inst, const std::string& pkginfoText,
                    const std::string& pkgmapText) {
  Package package;
  package.inst = inst;
  package.pkginfoText = pkginfoText;
  package.info = ParseKeyValues(pkginfoText);
  package.pkgmapText = pkgmapText;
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
  int parts = 0;
  bool hasPkginfo = false, hasPkgmap = false;
  Content pkginfo, pkgmap;
  int partsRead = 0;
  std::map<std::string, Content> members;
};

}  // namespace

std::vector<Package> ReadDatastream(const std::string& path, const std::string& bytes) {
  size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string::npos || bytes.compare(0, lineEnd, kDatastreamMagic) != 0)
    throw Failure(1, path + ": not a package datastream");
  std::vector<StreamPackage> packages;
  size_t position = lineEnd + 1;
  for (;;) {
    lineEnd = bytes.find('\n', position);
    if (lineEnd == std::string::npos || lineEnd - position > 1024)
      throw Failure(1, path + ": truncated datastream header");
    std::string line = bytes.substr(position, lineEnd - position);
    position = lineEnd + 1;
    if (line == kEndOfHeader) break;
    auto words = SplitWords(line);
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

  position = RoundUp(position, kBlock);
  auto complete = [&packages] {
    for (const auto& p : packages)
      if (!p.hasPkginfo || !p.hasPkgmap || p.partsRead < p.parts) return false;
    return true;
  };
  while (!complete()) {
    // Archives are padded to whole blocks; skip blocks of padding between them.
    while (position < bytes.size() && bytes[position] == '\0') ++position;
    if (position >= bytes.size()) break;
    std::vector<CpioEntry> entries;
    try {
      entries = ReadCpioArchive(bytes, position);
    } catch (const Failure& failure) {
      throw Failure(1, path + ": " + failure.what());
    }
    position = RoundUp(position, kBlock);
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
    if (headerArchive) continue;
    auto owner = std::find_if(packages.begin(), packages.end(), [](const StreamPackage& p) {
      return p.hasPkginfo && p.hasPkgmap && p.partsRead < p.parts;
    });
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
  int current = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (current < 0) throw Failure(1, "cannot open " + dir + ": " + std::strerror(errno));
  std::vector<std::string> parts;
  for (std::string::size_type start = 0; start <= relative.size();) {
    auto end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  std::string walked = dir + "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int next = openat(current, parts[i].c_str(),
                      O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY));
    int error = errno;
    struct stat info;
    // A link refused on the way gives ENOTDIR rather than ELOOP.
    bool link = next < 0 && fstatat(current, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode);
    close(current);
    if (next < 0) {
      if (link)
        throw Failure(1, walked + parts[i] + ": a symbolic link, which a package directory may not hold");
      if (error == ENOENT) return false;
      throw Failure(1, "cannot open " + path + ": " + std::strerror(error));
    }
    current = next;
    walked += parts[i] + "/";
  }
  struct stat info;
  if (fstat(current, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(current);
    throw Failure(1, path + ": not a regular file");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(current, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      close(current);
      throw Failure(1, "cannot read " + path + ": " + std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(current);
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
  if (!Examine(folder, info)) return;
  if (!S_ISDIR(info.st_mode)) throw Failure(1, folder + ": not a directory");
  for (const auto& name : ListDirectory(folder)) {
    if (!Examine(folder + name, info)) continue;
    if (S_ISDIR(info.st_mode)) {
      ReadTree(dir, prefix + name + "/", members);
    } else if (S_ISREG(info.st_mode)) {
      Content content;
      if (ReadPackageFile(dir, prefix + name, content)) members[prefix + name] = content;
    }
  }
}

Package ReadPackageDirectory(const std::string& dir, const std::string& inst) {
  Package package =
      MakePackage(dir, inst, ReadPackageFileOrFail(dir, "pkginfo"), ReadPackageFileOrFail(dir, "pkgmap"));
  ReadTree(dir, "install/", package.members);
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
  std::sort(names.begin(), names.end());
  std::vector<Package> packages;
  for (const auto& name : names)
    if (IsValidPkgInst(name) && Examine(dir + "/" + name + "/pkgmap", info, true))
      packages.push_back(ReadPackageDirectory(dir + "/" + name, name));
  if (packages.empty()) throw Failure(1, dir + ": no packages in the directory");
  return packages;
}

}  // namespace

Pkgmap ParsePkgmap(const std::string& text) {
  Pkgmap map;
  bool sawHeader = false;
  size_t lineNumber = 0;
  for (const auto& raw : SplitLines(text)) {
    ++lineNumber;
    auto words = SplitWords(raw);
    if (words.empty() || words[0][0] == '#') continue;
    auto where = [lineNumber](const std::string& what) {
      return Failure(1, "pkgmap line " + std::to_string(lineNumber) + ": " + what);
    };
    if (words[0] == ":") {
      if (words.size() < 3) throw where("bad header");
      try {
        // Bounded like a datastream's count: pkgtrans writes one archive per part.
        map.parts = static_cast<int>(ParseInRange(words[1], 10, "part count", 1, kMaxParts));
        map.blocks = ParseNumber(words[2], 10, "block count");
      } catch (const Failure& failure) {
        throw where(failure.what());
      }
      sawHeader = true;
      continue;
    }
    if (!sawHeader) throw where("missing \": <parts> <blocks>\" line");
    if (words.size() < 3) throw where("too few fields");
    PkgmapEntry entry;
    size_t next = 0;
    if (std::isdigit(static_cast<unsigned char>(words[0][0]))) {
      const unsigned long long part = ParseNumber(words[next++], 10, "part number");
      if (part < 1 || part > static_cast<unsigned>(map.parts)) throw where("part number out of range");
      entry.part = static_cast<int>(part);
    }
    if (words[next].size() != 1) throw where("bad file type \"" + words[next] + "\"");
    entry.type = words[next++][0];
    auto field = [&](const char* what) -> const std::string& {
      if (next >= words.size()) throw where(std::string("missing ") + what);
      return words[next++];
    };
    if (entry.type == 'i') {
      entry.path = field("name");
      CheckPath(entry.path, lineNumber);
      entry.size = ParseNumber(field("size"), 10, "size");
      entry.cksum = ParseNumber(field("checksum"), 10, "checksum");
      entry.hasSize = true;
      map.entries.push_back(entry);
      continue;
    }
    if (std::string("dxfevslpbc").find(entry.type) == std::string::npos)
      throw where(std::string("unknown file type \"") + entry.type + "\"");
    entry.cls = field("class");
    for (char c : entry.cls)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+' && c != '.')
        throw where("bad class name \"" + entry.cls + "\"");
    if (entry.cls[0] == '.') throw where("bad class name \"" + entry.cls + "\"");
    std::string path = field("path");
    auto equals = path.find('=');
    if (equals != std::string::npos) {
      entry.target = path.substr(equals + 1);
      path = path.substr(0, equals);
    }
    if ((entry.type == 's' || entry.type == 'l') && entry.target.empty()) throw where("link without target");
    CheckPath(path, lineNumber);
    entry.path = path;
    if (entry.type == 'b' || entry.type == 'c') next += 2;
    if (entry.type != 's' && entry.type != 'l') {
      const std::string& mode = field("mode");
      if (mode != "?") {
        const unsigned long long bits = ParseNumber(mode, 8, "mode");
        if (bits > 07777) throw where("bad mode " + mode);
        entry.mode = static_cast<unsigned>(bits);
        entry.hasMode = true;
      }
      entry.owner = field("owner");
      entry.group = field("group");
    }
    if (IsContentType(entry.type) && next + 3 <= words.size()) {
      entry.size = ParseNumber(words[next++], 10, "size");
      entry.cksum = ParseNumber(words[next++], 10, "checksum");
      entry.mtime = ParseNumber(words[next++], 10, "modification time");
      entry.hasSize = true;
    }
    map.entries.push_back(entry);
  }
  if (!sawHeader) throw Failure(1, "pkgmap has no \": <parts> <blocks>\" line");
  return map;
}

unsigned long long PkgmapChecksum(const std::string& data) {
  unsigned long long sum = 0;
  for (unsigned char c : data) sum += c;
  sum = (sum & 0xFFFF) + (sum >> 16);
  return (sum & 0xFFFF) + (sum >> 16);
}

bool IsContentType(char type) { return type == 'f' || type == 'e' || type == 'v'; }

std::string MemberName(const PkgmapEntry& entry) {
  if (entry.type == 'i') return entry.path == "pkginfo" ? "pkginfo" : "install/" + entry.path;
  return entry.path[0] == '/' ? "root" + NormalizePath(entry.path) : "reloc/" + NormalizePath(entry.path);
}

std::vector<Package> ReadPackageSource(const std::string& path) {
  struct stat info;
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

  unsigned long ino = 1;
  auto pad = [&out] { out.resize(RoundUp(out.size(), kBlock), '\0'); };
  for (const auto& p : packages) {
    AppendCpioEntry(out, p.inst + "/pkginfo", 0100644, p.pkginfoText, ino++);
    AppendCpioEntry(out, p.inst + "/pkgmap", 0100644, p.pkgmapText, ino++);
  }
  AppendCpioTrailer(out);
  pad();
  for (const auto& p : packages) {
    for (int part = 1; part <= p.map.parts; ++part) {
      if (part == 1) {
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
        AppendCpioEntry(out, member->first, 0100000 | (entry.hasMode ? entry.mode : 0644), *member->second,
                        ino++);
      }
      AppendCpioTrailer(out);
      pad();
    }
  }
  return out;
}

// --- cpio --------------------------------------------------------------------------------------

std::vector<CpioEntry> ReadCpioArchive(const std::string& bytes, size_t& offset) {
  std::vector<CpioEntry> entries;
  // In the "newc" forms an entry with several links carries its data only on the last link.
  std::map<unsigned long long, std::vector<size_t>> pendingLinks;
  for (;;) {
    if (offset + 6 > bytes.size())
      throw Failure(1, "truncated cpio archive at offset " + std::to_string(offset));
    std::string magic = bytes.substr(offset, 6);
    CpioEntry entry;
    unsigned long long nameSize, fileSize, ino, nlink;
    size_t dataStart;
    bool newc = magic == "070701" || magic == "070702";
    if (newc) {
      if (offset + 110 > bytes.size())
        throw Failure(1, "truncated cpio header at offset " + std::to_string(offset));
      auto field = [&](int index) {
        return ParseNumber(bytes.substr(offset + 6 + 8 * index, 8), 16, "cpio header field");
      };
      ino = field(0);
      entry.mode = static_cast<unsigned>(field(1));
      nlink = field(4);
      fileSize = field(6);
      nameSize = field(11);
      dataStart = RoundUp(offset + 110 + nameSize, 4);
    } else if (magic == "070707") {
      if (offset + 76 > bytes.size())
        throw Failure(1, "truncated cpio header at offset " + std::to_string(offset));
      auto field = [&](size_t at, size_t width) {
        return ParseNumber(bytes.substr(offset + at, width), 8, "cpio header field");
      };
      ino = field(12, 6);
      entry.mode = static_cast<unsigned>(field(18, 6));
      nlink = field(36, 6);
      nameSize = field(59, 6);
      fileSize = field(65, 11);
      dataStart = offset + 76 + nameSize;
    } else {
      throw Failure(1, "bad cpio magic at offset " + std::to_string(offset));
    }
    size_t nameStart = offset + (newc ? 110 : 76);
    if (nameSize == 0 || dataStart + fileSize > bytes.size())
      throw Failure(1, "truncated cpio archive at offset " + std::to_string(offset));
    entry.name = bytes.substr(nameStart, nameSize - 1);
    entry.data = std::make_shared<const std::string>(bytes.substr(dataStart, fileSize));
    offset = newc ? RoundUp(dataStart + fileSize, 4) : dataStart + fileSize;
    if (entry.name == "TRAILER!!!") return entries;
    if (newc && nlink > 1 && (entry.mode & S_IFMT) == S_IFREG) {
      auto& links = pendingLinks[ino];
      if (fileSize == 0) {
        links.push_back(entries.size());
      } else {
        for (size_t index : links) entries[index].data = entry.data;
        links.clear();
      }
    }
    entries.push_back(std::move(entry));
  }
}

void AppendCpioEntry(std::string& out, const std::string& name, unsigned mode, const std::string& data,
                     unsigned long ino) {
  char header[111];
  std::snprintf(header, sizeof header, "070701%08lX%08X%08X%08X%08X%08X%08lX%08X%08X%08X%08X%08lX%08X", ino,
                mode, 0u, 0u, 1u, 0u, static_cast<unsigned long>(data.size()), 0u, 0u, 0u, 0u,
                static_cast<unsigned long>(name.size() + 1), 0u);
  out.append(header, 110);
  out += name;
  out += '\0';
  out.resize(RoundUp(out.size(), 4), '\0');
  out += data;
  out.resize(RoundUp(out.size(), 4), '\0');
}

void AppendCpioTrailer(std::string& out) { AppendCpioEntry(out, "TRAILER!!!", 0, "", 0); }

// --- Installed packages ------------------------------------------------------------------------

std::string PackageRecordsDir() { return RootPath("/var/sadm/pkg"); }

bool OpenPackageRecords(Descriptor& records) { return FindDirectory("/var/sadm/pkg", records); }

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

std::string ClientPath(const PkgmapEntry& entry, const std::string& basedir) {
  if (entry.path[0] == '/') return NormalizePath(entry.path);
  return NormalizePath((basedir.empty() ? "/" : basedir) + "/" + entry.path);
}

bool MatchesInstance(const std::string& pattern, const std::string& inst) {
  if (EndsWith(pattern, ".*") && inst == pattern.substr(0, pattern.size() - 2)) return true;
  return fnmatch(pattern.c_str(), inst.c_str(), 0) == 0;
}

bool InsideRoot(const std::string& physical) {
  const std::string& root = SystemRoot();
  return root.empty() || physical == root || StartsWith(physical, root + "/");
}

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
  for (size_t i = 0; i < place.route.size(); ++i) {
    if (place.route[i].device != records.st_dev || place.route[i].inode != records.st_ino) continue;
    const std::string entry = i + 1 < place.route.size() ? place.route[i + 1].name : place.name;
    OperationFolder folder;
    return std::string("it leads into ") +
           (ReadOperationFolderName(entry, folder) ? "a folder the package operations keep"
                                                   : "the package records") +
           ", " + PackageRecordsDir() + "/" + entry;
  }
  return "";
}

bool ResolveLexically(const std::string& absolute, std::string& resolved) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= absolute.size()) {
    auto end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  resolved.clear();
  for (const auto& part : parts) resolved += "/" + part;
  if (resolved.empty()) resolved = "/";
  return true;
}

bool RemoveInstalledPath(Journal& journal, const std::string& client, char type) {
  // The root directory holds every other path: a package that lists it never takes it away.
  if (client == "/") return false;
  Place place;
  if (!FindPlace(client, place)) return false;
  const std::string refused = LeadsIntoRecords(place);
  if (!refused.empty()) throw Failure(1, "cannot remove " + place.shown + ": " + refused);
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

void RunPackageScript(const std::string& what, const std::string& path, const Args& environment,
                      const std::string* input) {
  int status = RunProgram({"/bin/sh", path}, environment, input);
  if (status != 0 && status != 2 && status != 10 && status != 20)
    throw Failure(1, what + " failed with exit status " + std::to_string(status));
}

KeyValues ReadAdminFile(const std::string& path) {
  std::string content;
  try {
    if (ReadFile(path, content)) return ParseKeyValues(content);
  } catch (const Failure&) {
  }
  throw Failure(4, "cannot read the admin file " + path);
}

Args ScriptEnvironment(const KeyValues& info, const std::string& inst, const std::string& basedir,
                       bool update) {
  KeyValues values;
  for (const auto& entry : info) {
    bool name = !entry.first.empty() && !std::isdigit(static_cast<unsigned char>(entry.first[0]));
    for (char c : entry.first) name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (name) SetValue(values, entry.first, entry.second);
  }
  const std::string& root = SystemRoot();
  std::string client = basedir.empty() ? "/" : basedir;
  SetValue(values, "PKGINST", inst);
  SetValue(values, "PKG_INSTALL_ROOT", root);
  SetValue(values, "BASEDIR", NormalizePath(root + client));
  SetValue(values, "CLIENT_BASEDIR", client);
  SetValue(values, "PKGSAV", PackageRecordsDir() + "/" + inst + "/save");
  if (update) SetValue(values, "UPDATE", "yes");
  // The stand-ins come first, so that package scripts see the Solaris commands.
  SetValue(values, "PATH",
           root + "/usr/sadm/install/bin:" + root + "/usr/sbin:" + root + "/usr/bin:" + root +
               "/bin:/usr/sbin:/usr/bin:/sbin:/bin");
  Args environment;
  for (const auto& entry : values) environment.push_back(entry.first + "=" + entry.second);
  return environment;
}

}  // namespace standin
