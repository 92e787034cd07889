/*
 * Builds and compares path text without touching the file system, for narrow and wide strings
 * through shared templates. Joining, splitting into components, resolving a relative path against
 * a base and comparing two paths all rest on split_components, which drops empty pieces, so
 * repeated or trailing separators do not matter to splits and comparisons. Base names and parent
 * text are cut at the last separator that fs_find_last_separator reports.
 */
#include "fs/path_composition.h"

#include <strings.h>

#include <algorithm>

#include "fs/path_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/utf8_decoding.h"

namespace util {

namespace {

// True only when the last separator is the final character: "/tmp/" yes, "/tmp" and "" no.
template <class String>
bool ends_with_separator(const String& directory) {
  const std::size_t pos = fs_find_last_separator(directory);
  return pos != String::npos && pos + 1 == directory.size();
}

template <class String>
String combine(const String& directory, const String& name, const String& separator) {
  // An empty directory yields the name alone; an empty name still follows a separator, so ("/tmp",
  // "") with "/" gives "/tmp/".
  if (directory.empty()) return name;
  if (ends_with_separator(directory)) return directory + name;
  return directory + separator + name;
}

template <class String>
String append(const String& directory, const String& name, const String& separator) {
  // Unlike combine, an empty name leaves the directory unchanged, and the trailing test looks for
  // the given separator text, ignoring case.
  if (directory.empty()) return name;
  if (name.empty()) return directory;
  if (iends_with(directory, separator)) return directory + name;
  return directory + separator + name;
}

template <class String>
void split_components(const String& path, std::vector<String>& out, const String& separators) {
  std::vector<String> components;
  String rest = path;
  // Walks from the end, cutting at the last of any separator character and dropping empty pieces:
  // "/a//b/" yields b, then a, then nothing for the empty head.
  for (std::size_t pos = rest.find_last_of(separators); pos != String::npos;
       pos = rest.find_last_of(separators)) {
    if (pos + 1 < rest.size()) components.push_back(rest.substr(pos + 1));
    rest.erase(pos);
  }
  if (!rest.empty()) components.push_back(rest);
  // Reversed into path order and put in front of whatever `out` already holds, not after it.
  out.insert(out.begin(), components.rbegin(), components.rend());
}

template <class String>
String resolve(const String& base, const String& relative, const String& separator) {
  typedef typename String::value_type Char;
  const Char long_prefix[] = {'\\', '\\', '?', '\\', 0};
  const Char network_prefix[] = {'\\', '\\', 0};
  const Char slash[] = {'/', 0};
  const Char dot[] = {'.', 0};
  const Char dot_dot[] = {'.', '.', 0};

  std::size_t prefix_length = 0;
  if (base.compare(0, 4, long_prefix) == 0) {
    prefix_length = 4;
  } else if (base.compare(0, 2, network_prefix) == 0) {
    prefix_length = 2;
  }

  std::vector<String> components;
  // Only '/' separates here, in base and relative alike; as empty pieces drop, a leading '/' of
  // the base survives as no component.
  split_components(base.substr(prefix_length), components, String(slash));
  std::vector<String> steps;
  split_components(relative, steps, String(slash));
  for (const String& step : steps) {
    if (step == dot_dot) {
      // A ".." never removes the first component: base "a/b" with "../../c" goes a, b, then a,
      // then a (kept), then a, c.
      if (components.size() >= 2) components.pop_back();
    } else if (step != dot) {
      components.push_back(step);
    }
  }
  return base.substr(0, prefix_length) + join(components, separator);
}

// Cuts at the first NUL, so case-insensitive comparisons ignore anything stored after one;
// case-sensitive ones compare whole components.
std::wstring up_to_nul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

}  // namespace

std::string fs_combine_path(const std::string& directory, const std::string& name) {
  return combine(directory, name, fs_get_separator<char>());
}

std::wstring fs_combine_path(const std::wstring& directory, const std::wstring& name) {
  return combine(directory, name, fs_get_separator<wchar_t>());
}

std::string fs_combine_path(const std::string& directory, const std::string& name,
                            const std::string& separator) {
  return combine(directory, name, separator);
}

std::wstring fs_combine_path(const std::wstring& directory, const std::wstring& name,
                             const std::wstring& separator) {
  return combine(directory, name, separator);
}

std::string fs_append_path(const std::string& directory, const std::string& name,
                           const std::string& separator) {
  return append(directory, name, separator);
}

std::wstring fs_append_path(const std::wstring& directory, const std::wstring& name,
                            const std::wstring& separator) {
  return append(directory, name, separator);
}

std::wstring fs_replace_extension(const std::wstring& path, const std::wstring& extension) {
  std::wstring ending;
  // An extension given with or without its dot is used once: "txt" and ".txt" both give ".txt"; an
  // empty one gives no ending, so the old extension is just removed.
  if (!extension.empty()) ending = extension[0] == L'.' ? extension : L"." + extension;
  const std::size_t dot = path.rfind(L'.');
  // No dot: the ending is appended, "x" with "txt" giving "x.txt"; otherwise everything from the
  // last dot on is replaced.
  if (dot == std::wstring::npos) return path + ending;
  return path.substr(0, dot) + ending;
}

void fs_split_components(const std::string& path, std::vector<std::string>& out) {
  split_components(path, out, std::string("/"));
}

void fs_split_components(const std::wstring& path, std::vector<std::wstring>& out) {
  split_components(path, out, std::wstring(L"/"));
}

void fs_split_components(const std::string& path, std::vector<std::string>& out,
                         const std::string& separators) {
  split_components(path, out, separators);
}

void fs_split_components(const std::wstring& path, std::vector<std::wstring>& out,
                         const std::wstring& separators) {
  split_components(path, out, separators);
}

void fs_split_components_keep_prefix(const std::string& path, std::vector<std::string>& out) {
  const std::string prefix = fs_get_long_path_prefix(path);
  const std::string rest = path.substr(prefix.size());
  std::vector<std::string> components;
  split_components(rest, components, std::string("/"));
  // The first component carries the prefix only when it starts the rest; after a leading '/' the
  // prefix has nothing to attach to.
  if (!components.empty() && !rest.empty() && rest[0] != '/')
    components.front() = prefix + components.front();
  out.insert(out.begin(), components.begin(), components.end());
}

bool fs_paths_equal(const std::string& first, const std::string& second, bool ignore_case) {
  std::vector<std::string> a, b;
  // Compares component lists, so "a//b/" equals "a/b"; narrow text ignores case through
  // strcasecmp, wide text through iequals.
  fs_split_components(first, a);
  fs_split_components(second, b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool same = ignore_case ? ::strcasecmp(a[i].c_str(), b[i].c_str()) == 0 : a[i] == b[i];
    if (!same) return false;
  }
  return true;
}

bool fs_paths_equal(const std::wstring& first, const std::wstring& second, bool ignore_case) {
  std::vector<std::wstring> a, b;
  fs_split_components(first, a);
  fs_split_components(second, b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool same = ignore_case ? iequals(a[i], b[i]) : a[i] == b[i];
    if (!same) return false;
  }
  return true;
}

path_relation_t fs_compare_paths(const std::wstring& first, const std::wstring& second, bool ignore_case) {
  if (ignore_case ? iequals(first, second) : first == second) return path_relation_t::equal;
  std::vector<std::wstring> a, b;
  fs_split_components(first, a);
  fs_split_components(second, b);
  // No components in `first` (empty text or separators only) means it contains any path with
  // components and equals one without.
  if (a.empty()) return b.empty() ? path_relation_t::equal : path_relation_t::contains;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const bool same = ignore_case ? iequals(up_to_nul(a[i]), up_to_nul(b[i])) : a[i] == b[i];
    if (!same) return path_relation_t::unrelated;
  }
  // More components than `second` means `first` lies inside it: "/a/b" against "/a" is contained,
  // the reverse contains, equal counts with equal components are equal.
  if (a.size() > b.size()) return path_relation_t::contained;
  if (a.size() < b.size()) return path_relation_t::contains;
  return path_relation_t::equal;
}

path_relation_t fs_compare_paths(const std::wstring& first, const std::wstring& second) {
  return fs_compare_paths(first, second, true);
}

path_relation_t fs_compare_paths(const std::string& first, const std::string& second, bool ignore_case) {
  return fs_compare_paths(utf8_to_unicode(first), utf8_to_unicode(second), ignore_case);
}

path_relation_t fs_compare_paths(const std::string& first, const std::string& second) {
  return fs_compare_paths(first, second, true);
}

std::string fs_resolve_path(const std::string& base, const std::string& relative,
                            const std::string& separator) {
  return resolve(base, relative, separator);
}

std::wstring fs_resolve_path(const std::wstring& base, const std::wstring& relative,
                             const std::wstring& separator) {
  return resolve(base, relative, separator);
}

std::string get_path_name(const std::string& path) {
  const std::size_t pos = fs_find_last_separator(path);
  // Without a separator the whole path is the name; with a trailing one the name is empty.
  if (pos == std::string::npos) return path;
  return path.substr(pos + 1);
}

std::string get_path_dir(const std::string& path) {
  // For text of three or more characters starting with two backslashes, a separator among its
  // first three characters does not split it, so that prefix is never returned as a directory.
  const std::size_t protected_length = (path.size() >= 3 && path.compare(0, 2, "\\\\") == 0) ? 2 : 0;
  const std::size_t pos = fs_find_last_separator(path);
  if (pos == std::string::npos || pos <= protected_length) return path;
  // The separator stays on the result, so "/tmp/x" gives "/tmp/"; a separator only at index 0
  // returns the whole path, so "/x" gives "/x".
  return path.substr(0, pos + 1);
}

}  // namespace util
