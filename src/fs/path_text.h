#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/str.h"

// Taking paths apart and testing or rewriting path text, without touching the file system. Paths may
// come from other systems, so some helpers accept '\' beside '/' and recognise the long-path prefixes
// "\\?\UNC\", "\\?\" and "\\"; nothing here rewrites such a prefix. Wide texts hold one code point
// per character and behave as their UTF-8 form. No access check is made here.
namespace util {

// Directory and name around the last '/' (or the last character of `separators`). Without one the
// directory is empty and the name is the whole path; "/x" gives "" and "x", "a/" gives "a" and "".
void fs_split_path(const std::string& path, std::string& directory, std::string& name);
void fs_split_path(const std::wstring& path, std::wstring& directory, std::wstring& name);
void fs_split_path(const std::string& path, std::string& directory, std::string& name,
                   const std::string& separators);
void fs_split_path(const std::wstring& path, std::wstring& directory, std::wstring& name,
                   const std::wstring& separators);
std::string fs_get_directory(const std::string& path);
std::wstring fs_get_directory(const std::wstring& path);

// Positions are npos when nothing matches.
std::size_t fs_find_last_slash(const std::string& path);
std::size_t fs_find_last_slash(const std::wstring& path);
// The later of the last '/' and the last '\'.
std::size_t fs_find_last_separator(const std::string& path);
std::size_t fs_find_last_separator(const std::wstring& path);

// "\\?\UNC\", "\\?\" or "\\" when the path begins with it (tried in that order), else empty text.
std::string fs_get_long_path_prefix(const std::string& path);
std::wstring fs_get_long_path_prefix(const std::wstring& path);
// The first '/' or '\' at or after the larger of `start` and the prefix length. The wide forms count
// the position in the path's UTF-8 text.
std::size_t fs_find_first_separator(const std::string& path);
std::size_t fs_find_first_separator(const std::string& path, std::size_t start);
std::size_t fs_find_first_separator(const std::wstring& path);
std::size_t fs_find_first_separator(const std::wstring& path, std::size_t start);
// Any path that begins with two backslashes. The narrow form decodes strictly and throws on text that
// is not UTF-8.
bool fs_is_long_path(const std::string& path);
bool fs_is_long_path(const std::wstring& path);

// The text after the last '/' or '\'; empty when there is neither.
std::string fs_get_file_name(const std::string& path);
std::wstring fs_get_file_name(const std::wstring& path);
// Lower-cased text after the last '.' of the whole path (a '.' in a directory name counts, so
// "dir.d/file" gives "d/file"); empty without a '.'.
std::string fs_get_extension(const std::string& path);
std::wstring fs_get_extension(const std::wstring& path);
// Replaces the text from the last '.' of the whole path on (appends when there is none) with the
// extension, a '.' added in front unless it has one; an empty extension removes the old one.
std::string fs_replace_extension(const std::string& path, const std::string& extension);

// False for an empty path and for one that begins with '.'; otherwise whether it holds '/' or '\'.
bool fs_has_directory(const std::string& path);

std::string fs_join(const std::vector<std::string>& texts, const std::string& separator);

// Wildcards are '?' and '*'. Matching ignores case; '/' and a leading '.' are matched by wildcards and
// '\' escapes the next character.
bool fs_has_wildcards(const std::wstring& path);
bool fs_match_mask(const std::wstring& pattern, const std::wstring& name);
bool fs_match(const std::string& name, const std::string& pattern);
bool fs_match(const std::wstring& name, const std::wstring& pattern);

// Each of " * / : < > ? \ | becomes '_'.
std::string fs_replace_invalid_chars(const std::string& name);
std::wstring fs_replace_invalid_chars(const std::wstring& name);
void fs_replace_invalid_chars_in_place(std::string& name);
// Reversible: " * / : < > ? \ | become ^ ~ ( _ - + $ ) !.
void fs_escape_invalid_chars(std::string& name);

// The separator the joining helpers put between a directory and a name: "/" (or L"/").
template <class Char>
const std::basic_string<Char>& fs_get_separator();
template <>
const std::string& fs_get_separator<char>();
template <>
const std::wstring& fs_get_separator<wchar_t>();

std::string fs_path_to_string(const util::str_t& path);
util::str_t fs_path_from_string(const std::string& path);
// Through the file-system library's conversion of the process locale.
std::wstring fs_to_wide(const std::string& path);
// The file-system library's last element ("." after a trailing separator), as wide text.
std::wstring fs_get_boost_file_name(const std::string& path);

// Bytes 3 to 10 of a boot sector hold the OEM id; an NTFS volume has "NTFS    " there.
bool fs_is_ntfs_boot_sector(const std::vector<unsigned char>& sector);
// Those eight bytes in host byte order; 0 for a vector of 10 bytes or fewer.
uint64_t fs_get_oem_id(const std::vector<unsigned char>& sector);

}  // namespace util
