#pragma once

// Files reached by their paths as given, for what lies outside the system root (package sources, an
// admin file, /proc). The paths of the root itself are reached through beneath_root.h.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// Paths given as they are, for what lies outside the system root (package sources, an admin file,
// /proc). The paths of the root itself are reached through beneath_root.h. Only ENOENT, and ENOTDIR
// where a parent is not a directory, mean that a path is not there: every other failure to look at a
// path fails the step that looked.

// Whether a failure to reach a path with errno `error` means that it is not there: ENOENT, or ENOTDIR,
// for a parent that is not a directory.
bool NotThere(int error);

// False when the file does not exist; other failures throw.
bool ReadFile(const std::string& path, std::string& content);
std::string ReadFileOrFail(const std::string& path);
// lstat (stat when `follow`) of `path`: false when it is not there; any other failure throws Failure
// (status 1) naming the path.
bool Examine(const std::string& path, struct stat& info, bool follow = false);
// Whether `path` is there and may be read (access R_OK); failures other than "not there" or "not
// allowed" throw as Examine does.
bool IsReadable(const std::string& path);
// The names in the directory `path`, without "." and ".."; none when it is not there. Throws Failure
// (status 1) when it cannot be listed whole.
std::vector<std::string> ListDirectory(const std::string& path);
// Writes through a temporary file in the same directory and renames it into place.
void WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);
// What a file of `mode` is, for messages: "a FIFO", "a directory", "a symbolic link", ...
const char* FileKind(mode_t mode);

}  // namespace standin
