#pragma once

#include <string>

// Creating a directory together with every missing directory above it. Only prefixes of the path that
// end at a separator are created: the text after the last separator is never a directory here
// ("/var/app/id.txt" creates "/var/app/"). Directories get mode 0755 less the creation mask.
namespace util {

// Walks the prefixes from the longest down to the first one that exists, then creates the missing
// ones outermost first. An existing directory met on the way (EEXIST) is accepted; any other failure
// of mkdir throws posix::errno_exc_t and leaves what was created. With `skip_roots`, prefixes shorter
// than "\\server\share\", "\\?\UNC\server\share\" or "\\?\C:\first\" (or their '/' forms) are not
// looked at. Every character of `separators` separates.
void fs_create_directories(const std::wstring& path, bool skip_roots, const std::wstring& separators);
// Skips roots; the separators are '\' and '/'.
void fs_create_directories(const std::wstring& path);
// The narrow forms decode strictly and throw on text that is not UTF-8.
void fs_create_directories(const std::string& path, bool skip_roots, const std::string& separators);
void fs_create_directories(const std::string& path);

// Creates the path's last element too: a '/' is appended unless the path ends with '/' or '\'. An
// empty path throws.
void fs_create_directory(const std::string& path);
void fs_create_directory(const std::wstring& path);

// Creates the directories above the path's last '/' when that directory is missing.
void fs_create_parent_directory(const std::wstring& path);
void fs_create_parent_directory(const std::string& path);

}  // namespace util
