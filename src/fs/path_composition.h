#pragma once

#include <string>
#include <vector>

// Joining, splitting, comparing and resolving path text. Nothing here touches the file system. Which
// separators an operation recognises differs between operations and is part of each one's contract.
namespace util {

enum class path_relation_t {
  contains = 0,   // the first path is an ancestor of the second
  contained = 1,  // the second path is an ancestor of the first
  equal = 2,
  unrelated = 3,
};

// directory + name with "/" (or `separator`) between them, unless the directory is empty or already
// ends with '/' or '\'. The name goes in as written: "/a" and "/b" give "/a//b".
std::string fs_combine_path(const std::string& directory, const std::string& name);
std::wstring fs_combine_path(const std::wstring& directory, const std::wstring& name);
std::string fs_combine_path(const std::string& directory, const std::string& name,
                            const std::string& separator);
std::wstring fs_combine_path(const std::wstring& directory, const std::wstring& name,
                             const std::wstring& separator);

// An empty side gives the other; the separator goes between them unless the directory already ends
// with it (compared ignoring case).
std::string fs_append_path(const std::string& directory, const std::string& name,
                           const std::string& separator);
std::wstring fs_append_path(const std::wstring& directory, const std::wstring& name,
                            const std::wstring& separator);

// The wide form of the narrow fs_replace_extension, same rules.
std::wstring fs_replace_extension(const std::wstring& path, const std::wstring& extension);

// The non-empty components in path order, inserted in front of whatever `out` already holds.
// Separators are '/' unless a set of characters is given; "." and ".." stay components.
void fs_split_components(const std::string& path, std::vector<std::string>& out);
void fs_split_components(const std::wstring& path, std::vector<std::wstring>& out);
void fs_split_components(const std::string& path, std::vector<std::string>& out,
                         const std::string& separators);
void fs_split_components(const std::wstring& path, std::vector<std::wstring>& out,
                         const std::wstring& separators);
// As the two-argument split, with the long-path prefix glued to the first component:
// "\\?\C:/dir/file" gives "\\?\C:", "dir", "file". A prefix followed by '/' is dropped.
void fs_split_components_keep_prefix(const std::string& path, std::vector<std::string>& out);

// Component-wise equality ('/' only). Narrow case folding is ASCII (strcasecmp).
bool fs_paths_equal(const std::string& first, const std::string& second, bool ignore_case);
bool fs_paths_equal(const std::wstring& first, const std::wstring& second, bool ignore_case);

// The narrow forms decode strictly and throw on text that is not UTF-8.
path_relation_t fs_compare_paths(const std::wstring& first, const std::wstring& second, bool ignore_case);
path_relation_t fs_compare_paths(const std::wstring& first, const std::wstring& second);
path_relation_t fs_compare_paths(const std::string& first, const std::string& second, bool ignore_case);
path_relation_t fs_compare_paths(const std::string& first, const std::string& second);

// Applies the '/'-separated relative path to the base: ".." drops the last component but never the
// first, "." is skipped. Only a "\\?\" or "\\" prefix of the base survives at the front, so "/a/b"
// with "../../c" gives "a/c".
std::string fs_resolve_path(const std::string& base, const std::string& relative,
                            const std::string& separator);
std::wstring fs_resolve_path(const std::wstring& base, const std::wstring& relative,
                             const std::wstring& separator);

// The text after the last '\' or '/', or the whole path.
std::string get_path_name(const std::string& path);
// The text up to and including the last '\' or '/', or the whole path when that separator is at
// position 0 (or within the "\\" of a network name): "/a" gives "/a", "\\srv\share" gives "\\srv\".
std::string get_path_dir(const std::string& path);

}  // namespace util
