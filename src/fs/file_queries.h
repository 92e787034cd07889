#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs_objects.h"
#include "posix/posix_file.h"

class FileInfo;

// Facts about one file, applying stored metadata, free space, file security as bytes and two inode
// flag switches. Every operation but the flag switches holds an impersonation session; the ones that
// take a checked path ask the process context first.
namespace util {

// False, `info` untouched, when nothing exists at the path (following links). Otherwise the full
// record, extended attributes included.
bool fs_get_file_info(const std::string& path, FileInfo& info);
// False, nothing done, when nothing exists at the path; otherwise FileInfo::ApplyMeta.
bool fs_apply_file_info(const std::string& path, const FileInfo& info);
// Follows links; a missing path or one that is no regular file throws the file-system library's error.
uint64_t fs_get_file_size(const std::string& path);
// lstat into `record`: false when the path does not exist.
bool fs_short_stat(const std::string& path, file_short_stat_t* record);
bool fs_short_stat(const std::wstring& path, file_short_stat_t* record);
// Only the access check and a session: reads and changes nothing.
void fs_probe_access(const std::wstring& path);

// Bytes available to an unprivileged user on the file system of the path's directory part.
uint64_t fs_get_free_space(const std::string& path);
// Throws "Insufficient disk space. ..." when fewer than `required` bytes are available at the path
// (on a VMFS volume, when the volume's own check says no). Equal counts pass.
void fs_check_free_space(const std::string& path, uint64_t required);

// Owner, group and mode (following links) as the 27-byte "NIX" record. A failure is logged and `out`
// keeps what was written (empty when reading failed).
void fs_get_file_security(const std::string& path, std::vector<char>& out);
std::vector<char> fs_get_file_security(const std::string& path);
// Applies a record from fs_get_file_security without following a symbolic link; false, logged, on any
// failure.
bool fs_set_file_security(const std::string& path, const std::vector<char>& bytes);

// Set or clear the IMMUTABLE (0x10) or NOCOW (0x800000) inode flag; a failure is only logged as a
// warning. The path forms open the file (read-only) for the length of the call.
void fs_try_set_immutable(const posix::posix_file_ptr_t& file, bool set);
void fs_try_set_immutable(const std::string& path, bool set);
void fs_try_set_nocow(const posix::posix_file_ptr_t& file, bool set);
void fs_try_set_nocow(const std::string& path, bool set);

}  // namespace util
