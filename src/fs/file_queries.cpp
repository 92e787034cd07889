/*
 * Wraps single-path file queries and changes so that each runs under an impersonation session,
 * kept in a local until the function returns. The forms that check access call
 * fs_check_files_access before opening the session, so a refused path throws before any session
 * exists. Security reads and writes catch every exception and log it as an error. The inode flag
 * switches go through TrySetFlag, which opens or takes the file, changes one flag through
 * fs_change_file_flags and logs any failure as a warning.
 */
#include "fs/file_queries.h"

#include <boost/filesystem/operations.hpp>

#include <exception>

#include "exc/runtime_exc.h"
#include "fs/file_info.h"
#include "fs/files_access_check.h"
#include "fs/fs_operations.h"
#include "fs/path_composition.h"
#include "logging/standard_sections.h"
#include "posix/posix_file_security.h"
#include "text/number_text.h"
#include "text/unicode_to_utf8.h"

namespace util {

namespace {

// The values of FS_IMMUTABLE_FL and FS_NOCOW_FL from linux/fs.h.
const uint32_t kImmutableFlag = 0x10;
const uint32_t kNoCowFlag = 0x800000;

void ChangeFlag(const posix::posix_file_ptr_t& file, uint32_t flag, bool set) {
  // A null pointer becomes an exception so that TrySetFlag logs it like any other failure.
  if (!file) throw exc::runtime_exc_t("No file to change the inode flags of.");
  // Setting passes the flag as the bits to set, clearing passes it as the bits to clear; every
  // other flag of the word is kept.
  fs_change_file_flags(*file, set ? flag : 0, set ? 0 : flag);
}

template <class Open>
void TrySetFlag(const Open& open, uint32_t flag, bool set, const char* set_warning,
                const char* remove_warning) {
  // The open runs inside the try, so a path that cannot be opened is logged as a warning too, not
  // thrown.
  try {
    const posix::posix_file_ptr_t file = open();
    ChangeFlag(file, flag, set);
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception(set ? set_warning : remove_warning, e);
  }
}

// Read-only: the flag request needs no write access, and an immutable file cannot be opened for
// writing, so a read-write open could never clear the flag again.
posix::posix_file_ptr_t OpenForFlags(const std::string& path) {
  return posix::posix_file_t::Open4Read(path, false, false);
}

}  // namespace

bool fs_get_file_info(const std::string& path, FileInfo& info) {
  // Checked before the session is opened, so a missing path returns false without one.
  if (!fs_path_exists(path)) return false;
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  // True asks for the extended attributes; an lstat failure in the constructor propagates to the
  // caller.
  info = FileInfo(path, true);
  return true;
}

bool fs_apply_file_info(const std::string& path, const FileInfo& info) {
  if (!fs_path_exists(path)) return false;
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  info.ApplyMeta(path);
  return true;
}

uint64_t fs_get_file_size(const std::string& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return boost::filesystem::file_size(path);
}

bool fs_short_stat(const std::string& path, file_short_stat_t* record) {
  fs_check_files_access(path);
  // The null record is rejected only after the access check has passed.
  if (record == nullptr) {
    throw exc::runtime_exc_t(
        "util::fs_short_stat(): Incorrect parameter <file_short_stat_t* _stat == nullptr> was given");
  }
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return fs_fill_short_stat(path, *record);
}

bool fs_short_stat(const std::wstring& path, file_short_stat_t* record) {
  fs_check_files_access(path);
  if (record == nullptr) {
    throw exc::runtime_exc_t(
        "util::fs_short_stat(): Incorrect parameter <file_short_stat_t* _stat == nullptr> was given");
  }
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  // The wide text was checked as given; the stat itself runs on its UTF-8 form.
  return fs_fill_short_stat(unicode_to_utf8(path), *record);
}

void fs_probe_access(const std::wstring& path) {
  fs_check_files_access(path);
  // The returned session is not kept: it is dropped at the end of this statement, so the call only
  // opens one and lets it go.
  fs_open_impersonation_session();
}

uint64_t fs_get_free_space(const std::string& path) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  // Measured on the directory part of the path, unlike fs_check_free_space, which measures the
  // path itself.
  return boost::filesystem::space(get_path_dir(path)).available;
}

void fs_check_free_space(const std::string& path, uint64_t required) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  std::string volume;
  // A VMFS path is recognised by its prefix alone and fills `volume` with the volume's own path.
  if (fs_is_vmfs_path(path, volume)) {
    if (!fs_vmfs_has_free_space(volume, required)) {
      throw exc::runtime_exc_t("Insufficient disk space. VMFS volume [%1]. Requested space: [%2].", volume,
                               to_string_grouped(required));
    }
    // The VMFS answer is final; boost::filesystem::space is never consulted for such paths.
    return;
  }
  const uint64_t available = boost::filesystem::space(path).available;
  if (available < required) {
    throw exc::runtime_exc_t(
        "Insufficient disk space. Folder: [%1]. Requested space: [%2]. Available free space: [%3].", path,
        to_string_grouped(required), to_string_grouped(available));
  }
}

void fs_get_file_security(const std::string& path, std::vector<char>& out) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  try {
    posix::posix_file_security::get_file_security(path)->serialize(out);
  } catch (const std::exception& e) {
    // Logged, not thrown: a caller learns of the failure only through the contents of `out`.
    logging::default_section().error_with_exception_fmt1("Failed to get file security: %1", path, e);
  }
}

std::vector<char> fs_get_file_security(const std::string& path) {
  std::vector<char> bytes;
  fs_get_file_security(path, bytes);
  return bytes;
}

bool fs_set_file_security(const std::string& path, const std::vector<char>& bytes) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  try {
    // Malformed bytes throw from deserialize and end in the same logged false as a failed apply.
    posix::posix_file_security::deserialize(bytes)->apply_file_security(path);
    return true;
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception_fmt1("Failed to set file security: %1", path, e);
    return false;
  }
}

void fs_try_set_immutable(const posix::posix_file_ptr_t& file, bool set) {
  // The lambda hands back the given pointer, so nothing is opened; a null one reaches the log
  // through ChangeFlag's exception.
  TrySetFlag([&] { return file; }, kImmutableFlag, set, "Unable to set IMMUTABLE file attribute",
             "Unable to remove IMMUTABLE file attribute");
}

void fs_try_set_immutable(const std::string& path, bool set) {
  // The pointer opened here is held only inside TrySetFlag's try block.
  TrySetFlag([&] { return OpenForFlags(path); }, kImmutableFlag, set,
             "Unable to set IMMUTABLE file attribute", "Unable to remove IMMUTABLE file attribute");
}

void fs_try_set_nocow(const posix::posix_file_ptr_t& file, bool set) {
  TrySetFlag([&] { return file; }, kNoCowFlag, set, "Unable to set NOCOW file attribute",
             "Unable to remove NOCOW file attribute");
}

void fs_try_set_nocow(const std::string& path, bool set) {
  TrySetFlag([&] { return OpenForFlags(path); }, kNoCowFlag, set, "Unable to set NOCOW file attribute",
             "Unable to remove NOCOW file attribute");
}

}  // namespace util
