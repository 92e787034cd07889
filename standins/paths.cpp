/*
 * Pure text operations on '/'-separated paths and package instance names; nothing here touches the
 * file system. PathComponents does the splitting, and NormalizePath and HasDotDot are built on it.
 * DirName and BaseName split at the last slash. IsValidPkgInst and MatchesInstance check instance
 * names and select them by pattern.
 */
#include "paths.h"

#include <fnmatch.h>

#include <cctype>

#include "text.h"

namespace standin {

std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> parts;
  // `start <= size` lets the last part be taken when there is no trailing slash. For "a/b", "a" is
  // taken at start 0 and "b" at start 2.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // An empty part (from "//" or a leading or trailing slash) is skipped, and so is ".".
    if (end > start && path.compare(start, end - start, ".") != 0)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string NormalizePath(const std::string& path) {
  // Only a leading slash survives from the input: "/a/./b//c/" becomes "/a/b/c", and "" stays "".
  std::string result = !path.empty() && path[0] == '/' ? "/" : "";
  for (const std::string& part : PathComponents(path)) {
    // A slash goes between parts but not after the leading "/". So "/" alone stays "/" and "a"
    // stays "a".
    if (!result.empty() && result.back() != '/') result += '/';
    result += part;
  }
  return result;
}

bool HasDotDot(const std::string& path) {
  for (const std::string& part : PathComponents(path))
    if (part == "..") return true;
  return false;
}

std::string DirName(const std::string& path) {
  // Examples: "a" gives "." and "/a" gives "/". "a/b/" gives "a/b", because the trailing slash is
  // the last one.
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "a/b" gives "b", and "a/b/" gives "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsValidPkgInst(const std::string& name) {
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

bool MatchesInstance(const std::string& pattern, const std::string& inst) {
  // "pkg.*" selects "pkg" itself here. Anything else goes to fnmatch with no flags, so "*" also
  // matches "." and "/".
  if (EndsWith(pattern, ".*") && inst == pattern.substr(0, pattern.size() - 2)) return true;
  return fnmatch(pattern.c_str(), inst.c_str(), 0) == 0;
}

}  // namespace standin
