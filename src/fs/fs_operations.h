#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>
#include <vector>

#include "text/str.h"

class FileInfo;

// Existence, removal, rename, copy and listing over the file-system library. Each operation first asks
// the process context whether the path may be touched (the check is made with the path as the caller
// gave it: wide text for a wide form), then holds an impersonation session while it works on the
// path's UTF-8 text. Errors of the file-system library pass unchanged unless an operation says
// otherwise.
namespace util {

// Impersonation is a Windows notion: the session changes no identity here, but callers hold one for
// the length of their work as they would elsewhere.
class stub_impersonation_session_t {};
typedef boost::shared_ptr<stub_impersonation_session_t> impersonation_session_ptr_t;

impersonation_session_ptr_t fs_open_impersonation_session();

// False only when the status (following links) is "not found": a dangling link, or a path below a
// regular file. Other failures of stat throw.
bool fs_path_exists(const std::string& path);
bool fs_path_exists(const std::wstring& path);
// Whether the text before the last '/' exists; false when that text is empty ("hosts", "/hosts").
bool fs_parent_exists(const std::string& path);
bool fs_parent_exists(const std::wstring& path);

// A file, a link (never its target) or an empty directory; a missing path is no error.
void fs_remove_file(const std::string& path);
void fs_remove_file(const std::wstring& path);

// The POSIX rename: an existing target file is replaced in one step; no copying fallback across file
// systems. Checks the target, then the source.
void fs_file_rename(const std::string& source, const std::string& target);
void fs_file_rename(const std::wstring& source, const std::wstring& target);

// Copies the contents and all permission bits (set-id and sticky too, whatever the creation mask) of
// a regular file (links followed), also to another file system. An existing target throws
// "Destination file already exists" unless `overwrite`, and a dangling link there fails the copy. With
// `overwrite` the copy goes to a short temporary name in the target's folder and is renamed over the
// target, so that a failed copy leaves the old target in place, and a link at the target, dangling or
// not, is replaced rather than written through; a directory there fails the copy. A target whose name
// fits can always be overwritten. A failed copy to a new target leaves no target. A failed step throws
// boost::filesystem::filesystem_error naming the step, the error and both paths as given, never the
// temporary name: `Failed to write the copy: File too large: "source", "target"`. Checks the source,
// then the target.
void fs_copy_file(const std::string& source, const std::string& target, bool overwrite);
void fs_copy_file(const std::wstring& source, const std::wstring& target, bool overwrite);

// Removes the directory and everything below it; the first failure ends the removal with one
// "Failed to remove [entry]" message per level. A link inside the tree is removed as a link, never
// followed. The path itself may be a link to a directory: the tree it points to is emptied and the
// link removed. Errors name the absolute path in quoted form: Path ["/tmp/x"] not found.
void fs_remove_directory(const std::string& path);
void fs_remove_directory(const std::wstring& path);
void fs_remove_directory(const util::str_t& path);

// As fs_remove_directory, but every failure below the top directory is skipped and the walk goes on;
// only a failure to list the top directory throws. `keep_root` leaves the emptied directory itself.
// Errors name the path as given, unquoted.
void fs_try_remove_directory(const std::string& path, bool keep_root, bool skip_access_check);
void fs_try_remove_directory(const std::wstring& path, bool keep_root, bool skip_access_check);
void fs_try_remove_directory(const util::str_t& path, bool keep_root, bool skip_access_check);

// No access check. Hidden entries count.
bool fs_is_directory_empty(const std::string& path);
bool fs_is_directory_empty(const std::wstring& path);
bool fs_is_directory_empty(const util::str_t& path);

// Names (not paths) of the regular files (following links) in the directory whose names end with "."
// and the extension, ignoring case, in listing order; empty when the directory is missing or no
// directory. No access check. The narrow form decodes both arguments strictly first.
std::vector<std::wstring> fs_get_filenames_list(const std::wstring& directory, const std::wstring& extension);
std::vector<std::wstring> fs_get_filenames_list(const std::string& directory, const std::string& extension);

// Not available on this platform: always throws std::logic_error "linux addFilesFromDir not
// implemented" once the session is open.
std::list<FileInfo> fs_get_files_info(const std::string& directory);

}  // namespace util
