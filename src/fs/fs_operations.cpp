#include "fs/fs_operations.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

#include <stdexcept>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/file_info.h"
#include "fs/files_access_check.h"
#include "fs/fs_objects.h"
#include "fs/path_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace bfs = boost::filesystem;

namespace util {

namespace {

// The directory listing into records was never written for this platform.
void addFilesFromDir(const std::string& /*directory*/, std::list<FileInfo>& /*files*/) {
  throw std::logic_error("linux addFilesFromDir not implemented");
}

// Entries are classified without following links, so a link inside the tree goes as a link and what
// it points to, possibly outside the tree, stays.
bool is_real_directory(const bfs::path& entry) { return bfs::is_directory(bfs::symlink_status(entry)); }

void remove_tree_strict(const bfs::path& directory) {
  for (bfs::directory_iterator it(directory), end; it != end; ++it) {
    const bfs::path entry = it->path();
    try {
      if (is_real_directory(entry)) {
        remove_tree_strict(entry);
      } else {
        bfs::remove(entry);
      }
    } catch (const std::exception& e) {
      exc::rethrow_with_message_fmt1("Failed to remove [%1]", entry.string(), e);
    }
  }
  bfs::remove(directory);
}

void remove_tree_quiet(const bfs::path& directory, bool remove_root) {
  for (bfs::directory_iterator it(directory), end; it != end; ++it) {
    const bfs::path entry = it->path();
    try {
      if (is_real_directory(entry)) {
        remove_tree_quiet(entry, true);
      } else {
        bfs::remove(entry);
      }
    } catch (const std::exception&) {
      // Whatever cannot go stays; the walk goes on with the next entry.
    }
  }
  if (remove_root) {
    boost::system::error_code ignored;
    bfs::remove(directory, ignored);
  }
}

bool path_exists(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return bfs::status(path.get_utf8()).type() != bfs::file_not_found;
}

void remove_file(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  bfs::remove(path.get_utf8());
}

void file_rename(const util::str_t& source, const util::str_t& target) {
  fs_check_files_access(target);
  fs_check_files_access(source);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  fs_rename_object(source.get_utf8(), target.get_utf8());
}

void replace_by_copy(const bfs::path& source, const bfs::path& target) {
  const bfs::path temporary =
      target.parent_path() / bfs::unique_path("." + target.filename().string() + ".%%%%-%%%%-%%%%.tmp");
  try {
    bfs::copy_file(source, temporary);
    bfs::rename(temporary, target);
  } catch (...) {
    boost::system::error_code ignored;
    bfs::remove(temporary, ignored);
    throw;
  }
}

void copy_file(const util::str_t& source, const util::str_t& target, bool overwrite) {
  fs_check_files_access(source);
  fs_check_files_access(target);
  const impersonation_session_ptr_t source_session = fs_open_impersonation_session();
  const impersonation_session_ptr_t target_session = fs_open_impersonation_session();
  const bfs::path from(source.get_utf8());
  const bfs::path to(target.get_utf8());
  if (bfs::exists(bfs::status(to))) {
    if (!overwrite) throw exc::runtime_exc_t("Destination file already exists");
    replace_by_copy(from, to);
    return;
  }
  bfs::copy_file(from, to);
}

void remove_directory(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  const bfs::path absolute = bfs::absolute(path.get_utf8());
  const bfs::file_status status = bfs::status(absolute);
  if (status.type() == bfs::file_not_found) throw exc::runtime_exc_t("Path [%1] not found", absolute);
  if (!bfs::is_directory(status)) throw exc::runtime_exc_t("[%1] is not a directory", absolute);
  remove_tree_strict(absolute);
}

// The directory as an absolute path, after the checks that name the path as the caller gave it.
bfs::path existing_directory(const util::str_t& path) {
  const std::string& given = path.get_utf8();
  const bfs::path absolute = bfs::absolute(given);
  const bfs::file_status status = bfs::status(absolute);
  if (status.type() == bfs::file_not_found) throw exc::runtime_exc_t("Path [%1] not found", given);
  if (!bfs::is_directory(status)) throw exc::runtime_exc_t("[%1] is not a directory", given);
  return absolute;
}

void try_remove_directory(const util::str_t& path, bool keep_root, bool skip_access_check) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  if (!skip_access_check) fs_check_files_access(path);
  remove_tree_quiet(existing_directory(path), !keep_root);
}

bool is_directory_empty(const util::str_t& path) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return bfs::directory_iterator(existing_directory(path)) == bfs::directory_iterator();
}

}  // namespace

impersonation_session_ptr_t fs_open_impersonation_session() {
  return boost::make_shared<stub_impersonation_session_t>();
}

bool fs_path_exists(const std::string& path) { return path_exists(util::str_t(path)); }
bool fs_path_exists(const std::wstring& path) { return path_exists(util::str_t(path)); }

bool fs_parent_exists(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return fs_path_exists(fs_get_directory(path));
}

bool fs_parent_exists(const std::wstring& path) {
  fs_check_files_access(util::str_t(path));
  return fs_parent_exists(unicode_to_utf8(path));
}

void fs_remove_file(const std::string& path) { remove_file(util::str_t(path)); }
void fs_remove_file(const std::wstring& path) { remove_file(util::str_t(path)); }

void fs_file_rename(const std::string& source, const std::string& target) {
  file_rename(util::str_t(source), util::str_t(target));
}

void fs_file_rename(const std::wstring& source, const std::wstring& target) {
  file_rename(util::str_t(source), util::str_t(target));
}

void fs_copy_file(const std::string& source, const std::string& target, bool overwrite) {
  copy_file(util::str_t(source), util::str_t(target), overwrite);
}

void fs_copy_file(const std::wstring& source, const std::wstring& target, bool overwrite) {
  copy_file(util::str_t(source), util::str_t(target), overwrite);
}

void fs_remove_directory(const std::string& path) { remove_directory(util::str_t(path)); }
void fs_remove_directory(const std::wstring& path) { remove_directory(util::str_t(path)); }
void fs_remove_directory(const util::str_t& path) { remove_directory(path); }

void fs_try_remove_directory(const std::string& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(util::str_t(path), keep_root, skip_access_check);
}

void fs_try_remove_directory(const std::wstring& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(util::str_t(path), keep_root, skip_access_check);
}

void fs_try_remove_directory(const util::str_t& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(path, keep_root, skip_access_check);
}

bool fs_is_directory_empty(const std::string& path) { return is_directory_empty(util::str_t(path)); }
bool fs_is_directory_empty(const std::wstring& path) { return is_directory_empty(util::str_t(path)); }
bool fs_is_directory_empty(const util::str_t& path) { return is_directory_empty(path); }

std::vector<std::wstring> fs_get_filenames_list(const std::wstring& directory,
                                                const std::wstring& extension) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  std::vector<std::wstring> names;
  try {
    const bfs::path folder(directory);
    if (!bfs::is_directory(bfs::status(folder))) return names;
    const std::wstring ending = L"." + extension;
    for (bfs::directory_iterator it(folder), end; it != end; ++it) {
      if (!bfs::is_regular_file(it->status())) continue;
      const std::wstring name = it->path().filename().wstring();
      if (iends_with(name, ending)) names.push_back(name);
    }
  } catch (const bfs::filesystem_error& e) {
    throw exc::runtime_exc_t("fs_get_filenames_list: filesystem error - %1", std::string(e.what()));
  }
  return names;
}

std::vector<std::wstring> fs_get_filenames_list(const std::string& directory, const std::string& extension) {
  return fs_get_filenames_list(utf8_to_unicode(directory), utf8_to_unicode(extension));
}

std::list<FileInfo> fs_get_files_info(const std::string& directory) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  std::list<FileInfo> files;
  addFilesFromDir(directory, files);
  return files;
}

}  // namespace util
