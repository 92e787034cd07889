#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "fs/file_info.h"

// Static operations on '/'-separated UTF-8 paths. Paths are never normalised: ".", ".." and repeated
// '/' stay as written. A failing operation rethrows with one context entry "CPathUtils: ..." naming
// its arguments.
class CPathUtils {
 public:
  // Path text. None of these touches the file system.

  // The text before the last '/': for a path without '/' "." (empty with emptyIfNone), for "/name" "/"
  // (empty with emptyIfNone); a trailing '/' gives the path without it.
  static std::string GetParentPath(const std::string& path, bool emptyIfNone);
  // The text after the last '/' (empty for a path ending with '/'), or the whole path.
  static std::string GetFileName(const std::string& path);
  // (text before the last '/', text after it); (empty, path) without '/'.
  static std::pair<std::string, std::string> SplitDirAndName(const std::string& path);
  // A piece before every '/' and one for a non-empty rest: "/a//b/" gives "", "a", "", "b".
  static std::vector<std::string> SplitPath(const std::string& path);
  // True when the first character is not '/'; an empty path throws.
  static bool IsRelativePath(const std::string& path);
  // Appends `second` with one '/' between. An empty path takes `second` as written; otherwise a
  // leading "./" or a single leading '/' of `second` is dropped: ("a", "//b") gives "a//b", and
  // ("a", "/") leaves "a".
  static void Append(std::string& path, const std::string& second);
  static void Append(std::wstring& path, const std::wstring& second);
  static std::string Combine(const std::string& first, const std::string& second);
  static std::wstring Combine(const std::wstring& first, const std::wstring& second);
  // An empty path becomes "/".
  static void AppendSeparator(std::string& path);
  static void AppendSeparator(std::wstring& path);
  static char GetSeparator();

  // Queries. Symbolic links are never followed by the type queries: a link to a directory is no
  // directory.

  static std::string GetCurrentDirectory();
  // With the extended attributes.
  static FileInfo GetFileInfo(const std::string& path);
  static FileType GetType(const std::string& path);
  static bool IsRegularFile(const std::string& path);
  static bool IsDirectory(const std::string& path);
  static bool IsSymbolicLink(const std::string& path);
  // lstat-based after the files-access check: a dangling link exists. Only ENOENT means absent, so a
  // path below a regular file throws.
  static bool Exists(const std::string& path);
  // realpath of a symbolic link; any other path is returned unchanged, even one that passes through a
  // linked directory.
  static std::string GetRealPath(const std::string& path);
  // One level of a symbolic link's text as stored; any other path is returned unchanged.
  static std::string ReadLink(const std::string& path);
  // Reads every prefix of the path once, from the root, replacing it by its link text: relative link
  // texts are taken relative to the prefix's directory. Every prefix must exist.
  static std::string ReadLinkRecursive(const std::string& path);
  // The file system library's error passes unchanged for a missing path or a non-directory.
  static bool IsDirectoryEmpty(const std::string& path);
  // The first directory + command (plain concatenation: each directory ends with '/') that exists.
  // Why a candidate was rejected is never reported.
  static std::string FindCommandFullPath(const std::string& command,
                                         const std::vector<std::string>& directories);
  // Searches "/usr/bin/", "/bin/" and "/usr/local/bin/" of the machine itself.
  static std::string FindCommandFullPath(const std::string& command);

  // File operations.

  static void CreateHardLink(const std::string& link, const std::string& target);
  static void CreateSymbolicLink(const std::string& link, const std::string& target);
  // A missing path is no error; `recursive` removes the whole tree.
  static void Delete(const std::string& path, bool recursive);
  // Refuses a missing source and an existing target; the same text for both does nothing.
  static void Rename(const std::string& from, const std::string& to);
  // Both follow links.
  static void Chmod(const std::string& path, mode_t mode);
  static void Chown(const std::string& path, uid_t uid, gid_t gid);
  // The group is looked up before the user.
  static void ChownByNames(const std::string& path, const std::string& user, const std::string& group);

  // Creates the directory (with `parents`, its missing parents first), each with mkdir and then chmod
  // to exactly `mode`, whatever the creation mask. Anything already at the path, a regular file too,
  // is left as it is; a directory created by another process at the same moment counts as created.
  // `created` receives every directory this call made, parents before children.
  static void CreateDirectory(const std::string& path, bool parents, mode_t mode);
  static void CreateDirectory(const std::string& path, bool parents, std::vector<std::string>& created);
  // Mode 0755.
  static void CreateDirectory(const std::string& path, bool parents);
  static void CreateDirectory(const std::string& path);

  // A link source is copied as its target's content. With createParents the target's missing parent
  // directories are created with mode 0755. The copy is util::fs_copy_file's: also to another file
  // system, an overwritten target replaced in one step (a link there is replaced, not written
  // through), and a failed copy leaves no new target.
  static void CopyFile(const std::string& source, const std::string& target, bool overwrite,
                       bool createParents);
  // Breadth first. Symbolic links inside the tree are recreated as links with the same text and never
  // descended into, so nothing outside the tree is read and a link cycle cannot recurse. A directory
  // that fails is logged as a warning and skipped; what was copied before stays.
  static void CopyDirectory(const std::string& source, const std::string& target, bool overwrite,
                            bool recursive);
  // Every entry below the directory (itself excluded), breadth first, each directory's entries in the
  // order the system returns them; links are listed, not walked. An unreadable directory is logged as
  // a warning and skipped.
  static std::vector<std::string> ListFiles(const std::string& directory, bool recursive);
  // targetRoot + the rest of path after sourceRoot; the prefix is compared without regard to case.
  static std::string MapToTargetPath(const std::string& sourceRoot, const std::string& targetRoot,
                                     const std::string& path);
};
