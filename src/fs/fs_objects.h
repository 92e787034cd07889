#pragma once

#include <cstdint>
#include <string>

#include "posix/posix_file.h"

// Asking the file system about one path or changing one object. POSIX failures raise
// posix::errno_exc_t (errno text first, then the message). Wide paths are encoded to UTF-8 without
// validation and then behave as narrow ones.
namespace util {

// Filled by fs_fill_short_stat from lstat; a reused record must be cleared first, since the fill never
// clears is_other.
struct file_short_stat_t {
  uint64_t size = 0;  // for a symbolic link the length of its text
  bool is_regular = false;
  bool is_directory = false;
  bool is_symlink = false;
  bool is_other = false;  // none of regular file, directory, symbolic link
  bool is_char_device = false;
  bool is_block_device = false;
  bool is_fifo = false;
  bool is_socket = false;
};

// Access check, then stat (following links): only ENOENT means absent, so a dangling link is absent
// and a path below a regular file (ENOTDIR) throws.
bool fs_exists(const std::string& path);
// Checks the wide text, then runs the narrow form (which checks again).
bool fs_exists(const std::wstring& path);
// The same with lstat: a dangling link exists.
bool fs_exists_no_follow(const std::string& path);

// False, record untouched, when the path is missing. No access check: the caller's.
bool fs_fill_short_stat(const std::string& path, file_short_stat_t& record);

// The low 32 bits of st_dev (following links).
uint32_t fs_get_device_id(const std::string& path);
uint32_t fs_get_device_id(const std::wstring& path);
bool fs_is_same_device(const std::string& first, const std::string& second);
bool fs_is_same_device(const std::wstring& first, const std::wstring& second);

// Reads the file's flag word, sets `set_bits`, clears `clear_bits` (bits in both end up set) and
// writes it back; 0 on success. File systems without flag words fail with the read's message.
int fs_change_file_flags(posix::posix_file_t& file, uint32_t set_bits, uint32_t clear_bits);
void fs_set_immutable(posix::posix_file_t& file, bool on);
void fs_set_immutable(const std::string& path, bool on);
void fs_set_nocow(posix::posix_file_t& file, bool on);
void fs_set_nocow(const std::string& path, bool on);

// Checks the link, then the target; always true, failures throw.
bool fs_create_symlink(const std::string& link, const std::string& target);
// Removes any object that is not a directory, links included; a missing path throws.
void fs_remove_symlink(const std::string& path);

// Creates an empty file with mode 0666 before the creation mask; an existing file keeps its content.
void fs_create_file(const std::string& path);
void fs_create_file(const std::wstring& path);
posix::posix_file_ptr_t fs_open_or_create(const std::wstring& path);

// TMPDIR when set and not empty, else "/tmp", always ending with '/'; decoded strictly.
std::wstring fs_get_temp_path();

// Paths under "/vmfs/volumes/" (case ignored); `volume` receives the text up to the first '/' or '\'
// after that prefix, or the whole path.
bool fs_is_vmfs_path(const std::string& path, std::string& volume);
// Asks vmkfstools, through perl, whether the volume has at least `bytes` available. Every failure of
// the check itself (no perl, no tool, unreadable answer, too little space) gives false; a failure to
// run or wait for the child throws.
bool fs_vmfs_has_free_space(const std::string& volume, uint64_t bytes);

// A file, a link itself or an empty directory; false when nothing existed. Throws the file-system
// library's error.
bool fs_remove_path(const std::string& path);

// The bare POSIX rename behind fs_file_rename, without access check; an existing target file is
// replaced in one step. Throws the file-system library's error.
void fs_rename_object(const std::string& from, const std::string& to);
void fs_rename_object(const std::wstring& from, const std::wstring& to);

namespace detail {
// fs_vmfs_has_free_space with the tool's path given, so that tests can supply their own tool.
bool fs_vmfs_has_free_space(const std::string& volume, uint64_t bytes, const std::string& tool);
}  // namespace detail

}  // namespace util
