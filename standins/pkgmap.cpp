/*
 * Turns pkgmap text into a Pkgmap of entries, rejecting any line it cannot read, and maps each
 * entry to its member name inside a package or its installed path. ParsePkgmap needs the ":
 * <parts> <blocks>" header before any entry line, because the header's part count bounds every
 * later part number. Entries keep their paths as written; MemberName and ClientPath normalize them
 * only when they are used. PkgmapChecksum folds a byte sum into 16 bits.
 */
#include "pkgmap.h"

#include <cctype>

#include "failure.h"
#include "paths.h"
#include "text.h"

namespace standin {

namespace {

// A count or number that must lie in [low, high], checked before it is narrowed to its field.
unsigned long long ParseInRange(const std::string& text, int base, const std::string& what,
                                unsigned long long low, unsigned long long high) {
  // ParseNumber does the reading and its own error reporting; this adds the bounds check, so the
  // caller can narrow the result to an int.
  unsigned long long value = ParseNumber(text, base, what);
  if (value < low || value > high)
    throw Failure(
        1, what + " " + text + " out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  return value;
}

// Only paths that are empty or that HasDotDot flags are rejected here; absolute and relative paths
// both pass.
void CheckPath(const std::string& path, size_t lineNumber) {
  if (path.empty() || HasDotDot(path))
    throw Failure(1, "pkgmap line " + std::to_string(lineNumber) + ": unsafe path \"" + path + "\"");
}

}  // namespace

Pkgmap ParsePkgmap(const std::string& text) {
  Pkgmap map;
  bool sawHeader = false;
  size_t lineNumber = 0;
  for (const auto& raw : SplitLines(text)) {
    ++lineNumber;
    auto words = SplitWords(raw);
    // Blank and '#' lines are skipped, but lineNumber has already counted them, so errors cite the
    // line's position in the text.
    if (words.empty() || words[0][0] == '#') continue;
    auto where = [lineNumber](const std::string& what) {
      return Failure(1, "pkgmap line " + std::to_string(lineNumber) + ": " + what);
    };
    if (words[0] == ":") {
      if (words.size() < 3) throw where("bad header");
      // Failures from the number parsers lack a line number, so they are caught and thrown again
      // with the "pkgmap line N" prefix.
      try {
        // Bounded like a datastream's count: pkgtrans writes one archive per part.
        map.parts = static_cast<int>(ParseInRange(words[1], 10, "part count", 1, kMaxParts));
        map.blocks = ParseNumber(words[2], 10, "block count");
      } catch (const Failure& failure) {
        throw where(failure.what());
      }
      // A second header line is accepted and overwrites parts and blocks; earlier entries were
      // checked against the old part count.
      sawHeader = true;
      continue;
    }
    if (!sawHeader) throw where("missing \": <parts> <blocks>\" line");
    if (words.size() < 3) throw where("too few fields");
    PkgmapEntry entry;
    size_t next = 0;
    // A leading part number is optional and is recognized only when the first word starts with a
    // digit; without it the entry keeps part 1.
    if (std::isdigit(static_cast<unsigned char>(words[0][0]))) {
      const unsigned long long part = ParseNumber(words[next++], 10, "part number");
      if (part < 1 || part > static_cast<unsigned>(map.parts)) throw where("part number out of range");
      entry.part = static_cast<int>(part);
    }
    // The type is the next word and must be exactly one character; the checks below then select
    // the field layout by this type.
    if (words[next].size() != 1) throw where("bad file type \"" + words[next] + "\"");
    entry.type = words[next++][0];
    // The field lambda consumes the next word or throws a "missing <what>" error; words[next] is
    // always checked against the word count first.
    auto field = [&](const char* what) -> const std::string& {
      if (next >= words.size()) throw where(std::string("missing ") + what);
      return words[next++];
    };
    // Information files have no class, mode or owner: only a name, a size and a checksum, all
    // required.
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
    // The check above allows '.', so a leading dot is refused here; for example "." and ".." are
    // both rejected as class names.
    if (entry.cls[0] == '.') throw where("bad class name \"" + entry.cls + "\"");
    std::string path = field("path");
    // Only the first '=' splits the word: "a=b=c" gives path "a" and target "b=c". A target is
    // kept for any type but required only for links.
    auto equals = path.find('=');
    if (equals != std::string::npos) {
      entry.target = path.substr(equals + 1);
      path = path.substr(0, equals);
    }
    if ((entry.type == 's' || entry.type == 'l') && entry.target.empty()) throw where("link without target");
    // Only the part before '=' is checked; a link's target is not passed through CheckPath.
    CheckPath(path, lineNumber);
    entry.path = path;
    // Block and character devices carry two more words, their major and minor numbers, which are
    // skipped unread. If they are absent, field("mode") throws.
    if (entry.type == 'b' || entry.type == 'c') next += 2;
    if (entry.type != 's' && entry.type != 'l') {
      const std::string& mode = field("mode");
      // A mode of "?" leaves hasMode false; any other mode must be octal and no larger than 07777.
      if (mode != "?") {
        const unsigned long long bits = ParseNumber(mode, 8, "mode");
        if (bits > 07777) throw where("bad mode " + mode);
        entry.mode = static_cast<unsigned>(bits);
        entry.hasMode = true;
      }
      entry.owner = field("owner");
      entry.group = field("group");
    }
    // Size, checksum and modification time are optional, but they are read only when all three
    // words remain; fewer than three leaves hasSize false.
    if (IsContentType(entry.type) && next + 3 <= words.size()) {
      entry.size = ParseNumber(words[next++], 10, "size");
      entry.cksum = ParseNumber(words[next++], 10, "checksum");
      entry.mtime = ParseNumber(words[next++], 10, "modification time");
      entry.hasSize = true;
    }
    map.entries.push_back(entry);
  }
  // Text holding no entry or header lines, even empty text, fails here rather than returning an
  // empty map.
  if (!sawHeader) throw Failure(1, "pkgmap has no \": <parts> <blocks>\" line");
  return map;
}

unsigned long long PkgmapChecksum(const std::string& data) {
  unsigned long long sum = 0;
  for (unsigned char c : data) sum += c;
  // Two folds are needed because the first can carry: 0x1FFFF folds to 0xFFFF + 1 = 0x10000, then
  // to 0 + 1 = 1.
  sum = (sum & 0xFFFF) + (sum >> 16);
  return (sum & 0xFFFF) + (sum >> 16);
}

bool IsContentType(char type) { return type == 'f' || type == 'e' || type == 'v'; }

std::string MemberName(const PkgmapEntry& entry) {
  // The package's pkginfo file sits at the top level of the package and every other information
  // file sits under install/. Content entries go under root/ when absolute and under reloc/ when
  // relative to BASEDIR.
  if (entry.type == 'i') return entry.path == "pkginfo" ? "pkginfo" : "install/" + entry.path;
  return entry.path[0] == '/' ? "root" + NormalizePath(entry.path) : "reloc/" + NormalizePath(entry.path);
}

std::string ClientPath(const PkgmapEntry& entry, const std::string& basedir) {
  if (entry.path[0] == '/') return NormalizePath(entry.path);
  // An empty basedir counts as "/", so "bin/x" with basedir "/opt" becomes "/opt/bin/x", and with
  // no basedir becomes "/bin/x".
  return NormalizePath((basedir.empty() ? "/" : basedir) + "/" + entry.path);
}

}  // namespace standin
