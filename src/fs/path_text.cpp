/*
 * Path text is taken apart, searched and rewritten here without any file-system access. Most
 * public functions are thin wrappers over a few templates in the anonymous namespace (split_at,
 * find_last_separator, get_file_name, replace_each), instantiated for narrow and wide strings.
 * Several wide forms instead convert to UTF-8 and reuse the narrow code. fs_find_first_separator
 * consults kLongPathPrefixes first, so it skips the backslashes of a leading prefix. Pattern
 * matching goes through the C library's fnmatch, and the last functions bridge to the string
 * wrapper and Boost.Filesystem and read the OEM id of a boot sector.
 */
#include "fs/path_text.h"

#include <fnmatch.h>

#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <cstring>

#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

namespace {

// Order matters: the longest prefix is tried first, so a path starting with "\\?\UNC\" is not
// reported as the shorter "\\?\" or "\\" that it also begins with.
const char* const kLongPathPrefixes[] = {"\\\\?\\UNC\\", "\\\\?\\", "\\\\"};

// Later of two positions where npos means "none".
std::size_t later_of(std::size_t a, std::size_t b) {
  // npos is the largest size_t, so a plain std::max would report "none" whenever only one of the
  // characters is missing; each npos is handled before comparing, e.g. a = npos and b = 4 gives 4.
  if (a == std::string::npos) return b;
  if (b == std::string::npos) return a;
  return std::max(a, b);
}

template <class String>
void split_at(const String& path, std::size_t pos, String& directory, String& name) {
  // With no separator the whole path is the name; otherwise the character at pos belongs to
  // neither half, so "a/b/" gives "a/b" and an empty name.
  if (pos == String::npos) {
    directory.clear();
    name = path;
    return;
  }
  directory = path.substr(0, pos);
  name = path.substr(pos + 1);
}

template <class String>
std::size_t find_last_separator(const String& path) {
  typedef typename String::value_type Char;
  // Example: "a\b/c" has its last '\' at 1 and its last '/' at 3, giving 3.
  return later_of(path.rfind(Char('/')), path.rfind(Char('\\')));
}

template <class String>
String get_file_name(const String& path) {
  const std::size_t pos = find_last_separator(path);
  // Unlike CPathUtils::GetFileName, a path without any separator gives empty text here, not the
  // path itself.
  if (pos == String::npos) return String();
  return path.substr(pos + 1);
}

const std::vector<std::string>& invalid_chars() {
  static const std::vector<std::string> table = {">", "<", "|", "?", "*", "/", "\\", ":", "\""};
  return table;
}

const std::vector<std::wstring>& invalid_wide_chars() {
  static const std::vector<std::wstring> table = {L">", L"<", L"|", L"?", L"*", L"/", L"\\", L":", L"\""};
  return table;
}

template <class String>
String replace_each(String text, const std::vector<String>& table, const String& replacement) {
  for (const String& search : table) {
    for (std::size_t pos = text.find(search); pos != String::npos;
         pos = text.find(search, pos + replacement.size())) {
      text.replace(pos, search.size(), replacement);
    }
  }
  return text;
}

bool match(const std::string& pattern, const std::string& name) {
  // FNM_CASEFOLD is the "ignore case" flag here; no other flag, so '/' and a leading '.' match
  // wildcards and '\' escapes.
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

void fs_split_path(const std::string& path, std::string& directory, std::string& name) {
  // Only '/' splits here; a '\' stays inside the name, so "a\b" gives an empty directory and the
  // name "a\b".
  split_at(path, path.rfind('/'), directory, name);
}

void fs_split_path(const std::wstring& path, std::wstring& directory, std::wstring& name) {
  split_at(path, path.rfind(L'/'), directory, name);
}

void fs_split_path(const std::string& path, std::string& directory, std::string& name,
                   const std::string& separators) {
  // find_last_of treats `separators` as a set, splitting at the last occurrence of any of its
  // characters.
  split_at(path, path.find_last_of(separators), directory, name);
}

void fs_split_path(const std::wstring& path, std::wstring& directory, std::wstring& name,
                   const std::wstring& separators) {
  split_at(path, path.find_last_of(separators), directory, name);
}

std::string fs_get_directory(const std::string& path) {
  std::string directory, name;
  fs_split_path(path, directory, name);
  return directory;
}

std::wstring fs_get_directory(const std::wstring& path) {
  std::wstring directory, name;
  fs_split_path(path, directory, name);
  return directory;
}

std::size_t fs_find_last_slash(const std::string& path) { return path.rfind('/'); }
std::size_t fs_find_last_slash(const std::wstring& path) { return path.rfind(L'/'); }
std::size_t fs_find_last_separator(const std::string& path) { return find_last_separator(path); }
std::size_t fs_find_last_separator(const std::wstring& path) { return find_last_separator(path); }

std::string fs_get_long_path_prefix(const std::string& path) {
  for (const char* prefix : kLongPathPrefixes) {
    // compare on a path shorter than the prefix just reports a mismatch, so short paths fall
    // through to empty text.
    if (path.compare(0, std::strlen(prefix), prefix) == 0) return prefix;
  }
  return std::string();
}

std::wstring fs_get_long_path_prefix(const std::wstring& path) {
  // Every prefix is ASCII, so decoding it back cannot fail.
  return utf8_to_unicode(fs_get_long_path_prefix(unicode_to_utf8(path)));
}

std::size_t fs_find_first_separator(const std::string& path) { return fs_find_first_separator(path, 0); }

std::size_t fs_find_first_separator(const std::string& path, std::size_t start) {
  // Starting at the prefix length keeps the prefix's own backslashes out of the search:
  // "\\srv\share" has prefix "\\", the search starts at 2 and finds the '\' at 5. std::min works
  // because npos is the largest value.
  const std::size_t from = std::max(start, fs_get_long_path_prefix(path).size());
  const std::size_t slash = path.find('/', from);
  const std::size_t backslash = path.find('\\', from);
  return std::min(slash, backslash);
}

std::size_t fs_find_first_separator(const std::wstring& path) {
  return fs_find_first_separator(unicode_to_utf8(path));
}

std::size_t fs_find_first_separator(const std::wstring& path, std::size_t start) {
  return fs_find_first_separator(unicode_to_utf8(path), start);
}

bool fs_is_long_path(const std::string& path) { return fs_is_long_path(utf8_to_unicode(path)); }

bool fs_is_long_path(const std::wstring& path) {
  // "\\?\UNC" and "\\?\" both begin with the two backslashes that suffice on their own.
  return istarts_with(path, L"\\\\");
}

std::string fs_get_file_name(const std::string& path) { return get_file_name(path); }
std::wstring fs_get_file_name(const std::wstring& path) { return get_file_name(path); }

std::string fs_get_extension(const std::string& path) {
  // Example: "Report.TXT" gives "txt"; "name." gives empty text because nothing follows the dot.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  return to_lower(path.substr(dot + 1));
}

std::wstring fs_get_extension(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring();
  return to_lower(path.substr(dot + 1));
}

std::string fs_replace_extension(const std::string& path, const std::string& extension) {
  std::string ending;
  // "md" and ".md" both become ".md"; an empty extension leaves the ending empty, so "a.txt" with
  // "" gives "a".
  if (!extension.empty()) ending = extension[0] == '.' ? extension : "." + extension;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path + ending;
  return path.substr(0, dot) + ending;
}

bool fs_has_directory(const std::string& path) {
  if (path.empty() || path[0] == '.') return false;
  return path.find_first_of("/\\") != std::string::npos;
}

std::string fs_join(const std::vector<std::string>& texts, const std::string& separator) {
  return join(texts, separator);
}

bool fs_has_wildcards(const std::wstring& path) { return path.find_first_of(L"?*") != std::wstring::npos; }

bool fs_match_mask(const std::wstring& pattern, const std::wstring& name) {
  return match(unicode_to_utf8(pattern), unicode_to_utf8(name));
}

// Note the argument order: fs_match takes the name first and the pattern second, the reverse of
// fs_match_mask and of match.
bool fs_match(const std::string& name, const std::string& pattern) { return match(pattern, name); }

bool fs_match(const std::wstring& name, const std::wstring& pattern) {
  return match(unicode_to_utf8(pattern), unicode_to_utf8(name));
}

std::string fs_replace_invalid_chars(const std::string& name) {
  // With "_" as replacement, a name such as "a:b?c" becomes "a_b_c".
  return replace_each(name, invalid_chars(), std::string("_"));
}

std::wstring fs_replace_invalid_chars(const std::wstring& name) {
  return replace_each(name, invalid_wide_chars(), std::wstring(L"_"));
}

void fs_replace_invalid_chars_in_place(std::string& name) { name = fs_replace_invalid_chars(name); }

void fs_escape_invalid_chars(std::string& name) {
  // Characters are rewritten in place one for one, so the length never changes and characters
  // outside the nine listed are left alone.
  for (char& c : name) {
    switch (c) {
      case '"':
        c = '^';
        break;
      case '*':
        c = '~';
        break;
      case '/':
        c = '(';
        break;
      case ':':
        c = '_';
        break;
      case '<':
        c = '-';
        break;
      case '>':
        c = '+';
        break;
      case '?':
        c = '$';
        break;
      case '\\':
        c = ')';
        break;
      case '|':
        c = '!';
        break;
      default:
        break;
    }
  }
}

template <>
const std::string& fs_get_separator<char>() {
  // A function-local static built on first use, so the returned reference stays valid for the rest
  // of the program.
  static const std::string separator("/");
  return separator;
}

template <>
const std::wstring& fs_get_separator<wchar_t>() {
  static const std::wstring separator(L"/");
  return separator;
}

std::string fs_path_to_string(const util::str_t& path) { return path.get_utf8(); }
util::str_t fs_path_from_string(const std::string& path) { return util::str_t(path); }

std::wstring fs_to_wide(const std::string& path) {
  if (path.empty()) return std::wstring();
  return boost::filesystem::path(path).wstring();
}

std::wstring fs_get_boost_file_name(const std::string& path) {
  return boost::filesystem::path(path).filename().wstring();
}

namespace {
const std::size_t kOemIdOffset = 3;
const std::size_t kOemIdSize = 8;
}  // namespace

bool fs_is_ntfs_boot_sector(const std::vector<unsigned char>& sector) {
  // The id spans bytes 3 to 10, so at least 11 bytes are needed; this check stops memcmp from
  // reading past the end of a shorter vector.
  if (sector.size() <= kOemIdOffset + kOemIdSize - 1) return false;
  return std::memcmp(sector.data() + kOemIdOffset, "NTFS    ", kOemIdSize) == 0;
}

uint64_t fs_get_oem_id(const std::vector<unsigned char>& sector) {
  if (sector.size() <= kOemIdOffset + kOemIdSize - 1) return 0;
  uint64_t id = 0;
  std::memcpy(&id, sector.data() + kOemIdOffset, kOemIdSize);
  return id;
}

}  // namespace util
