/*
 * Creates a directory path by cutting it into prefixes that end at a separator, finding the
 * longest one that already exists, and calling mkdir on each longer prefix in turn. The access
 * check and an impersonation session come before any file system call, and the session stays open
 * for the whole walk. The narrow forms, the single-directory forms and the parent-directory forms
 * all convert their text and end in the wide fs_create_directories.
 */
#include "fs/directory_creation.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "fs/fs_objects.h"
#include "fs/fs_operations.h"
#include "fs/path_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

namespace {

const wchar_t kDefaultSeparators[] = L"\\/";

// Position of the separator that ends the first prefix to look at, or npos when there is none.
std::size_t first_prefix_end(const std::wstring& path, bool skip_roots, const std::wstring& separators) {
  // Without skip_roots, or for a path that does not begin with two separators, the first prefix
  // ends at the first separator: "/a/b/" starts with "/".
  std::size_t c = path.find_first_of(separators);
  if (!skip_roots || !(istarts_with(path, L"\\\\") || istarts_with(path, L"//"))) return c;

  // npos stays npos, so a short root such as "\\server" runs out without searching past the end.
  const auto next_after = [&](std::size_t pos) {
    return pos == std::wstring::npos ? pos : path.find_first_of(separators, pos + 1);
  };
  // Past \\server\share or \\?\C: ...
  c = next_after(path.find_first_of(separators, 2));
  if (istarts_with(path, L"\\\\?\\UNC\\") || istarts_with(path, L"//?/UNC/")) {
    // ... and for \\?\UNC\ past the server and the share as well.
    c = next_after(c);
    return next_after(c);
  }
  // For "\\?\C:\d\x\", the search from 2 finds the '\' at 3, next_after gives 6 after "C:", and
  // this step gives 8 after "d". The first prefix is "\\?\C:\d\". For "\\server\share\a\" the
  // return above gives 14, so the first prefix is "\\server\share\".
  if (istarts_with(path, L"\\\\?\\") || istarts_with(path, L"//?/")) return next_after(c);
  return c;
}

}  // namespace

void fs_create_directories(const std::wstring& path, bool skip_roots, const std::wstring& separators) {
  fs_check_files_access(util::str_t(path));
  const impersonation_session_ptr_t session = fs_open_impersonation_session();

  const std::size_t first = first_prefix_end(path, skip_roots, separators);
  // A path with no separator past its roots has nothing to create.
  if (first == std::wstring::npos) return;
  std::vector<std::wstring> prefixes;
  // Each prefix keeps its trailing separator: "/a/b/c" gives "/", "/a/" and "/a/b/", and the "c"
  // after the last separator is dropped.
  for (std::size_t c = first; c != std::wstring::npos; c = path.find_first_of(separators, c + 1)) {
    prefixes.push_back(path.substr(0, c + 1));
  }

  // The longest existing prefix is the one searched for, and shorter prefixes are not checked. For
  // "/a/b/" with only "/" present, missing goes from 3 down to 1, so "/a/" and then "/a/b/" are
  // created.
  std::size_t missing = prefixes.size();
  while (missing > 0 && !fs_exists(prefixes[missing - 1])) --missing;

  for (std::size_t i = missing; i < prefixes.size(); ++i) {
    const std::string directory = unicode_to_utf8(prefixes[i]);
    // A prefix that appeared since the walk, or a repeated separator ("/a//"), meets EEXIST.
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST && errno != EISDIR) {
      throw posix::errno_exc_t("Failed to create directory '" + directory + "'", errno);
    }
  }
}

void fs_create_directories(const std::wstring& path) {
  fs_create_directories(path, true, kDefaultSeparators);
}

void fs_create_directories(const std::string& path, bool skip_roots, const std::string& separators) {
  fs_create_directories(utf8_to_unicode(path), skip_roots, utf8_to_unicode(separators));
}

void fs_create_directories(const std::string& path) { fs_create_directories(utf8_to_unicode(path)); }

void fs_create_directory(const std::string& path) {
  if (path.empty()) throw exc::runtime_exc_t("Empty path specified for create directory procedure");
  const char last = path.back();
  fs_create_directories(last == '/' || last == '\\' ? path : path + "/");
}

void fs_create_directory(const std::wstring& path) { fs_create_directory(unicode_to_utf8(path)); }

void fs_create_parent_directory(const std::wstring& path) {
  fs_check_files_access(util::str_t(path));
  const std::wstring directory = fs_get_directory(path);
  // The trailing '/' makes the directory's own last element end at a separator, so that element is
  // created as well.
  if (!fs_path_exists(directory)) fs_create_directories(directory + L"/");
}

void fs_create_parent_directory(const std::string& path) {
  fs_create_parent_directory(utf8_to_unicode(path));
}

}  // namespace util
