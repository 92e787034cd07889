#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Static operations on '/'-separated UTF-8 paths. Paths are never normalised: ".", ".." and repeated
// '/' stay as written. A failing operation rethrows with one context entry "CPathUtils: ..." naming
// its arguments.
class CPathUtils {
 public:
  // The text before the last '/': for a path without '/' "." (empty with emptyIfNone), for "/name" "/"
  // (empty with emptyIfNone); a trailing '/' gives the path without it.
  static std::string GetParentPath(const std::string& path, bool emptyIfNone);

  // Creates the directory (with `parents`, its missing parents first), each with mkdir and then chmod
  // to exactly `mode`, whatever the creation mask. Anything already at the path, a regular file too,
  // is left as it is; a directory created by another process at the same moment counts as created.
  // `created` receives every directory this call made, parents before children.
  static void CreateDirectory(const std::string& path, bool parents, mode_t mode);
  static void CreateDirectory(const std::string& path, bool parents, std::vector<std::string>& created);
  // Mode 0755.
  static void CreateDirectory(const std::string& path, bool parents);
  static void CreateDirectory(const std::string& path);
};
