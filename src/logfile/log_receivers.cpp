/*
 * Builds the receivers of the process log: one for standard output, or a file chosen from
 * candidate paths. A file path first goes through create_log_file (parent folders, creation
 * without following links, mode fix). When every candidate fails, the first path's fallback in the
 * backup folder is used instead. open_locked_log_file then steps through numbered names until one
 * can be locked, and open_and_check rotates the file at once if it is already at its limit. Each
 * make_* factory catches standard exceptions at the top and turns them into error lines for the
 * start-up report.
 */
#include "logfile/log_receivers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>

#include "exc/errno_exc.h"
#include "exc/file_locked_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "logfile/fallback_folder_check.h"
#include "logfile/log_rotation.h"
#include "logfile/posix_log_file.h"
#include "logging/stdout_log_file.h"
#include "text/format_message.h"
#include "text/string_helpers.h"

namespace logging {
namespace receiver {

namespace {

const mode_t kLogFileMode = 0664;
const mode_t kLogFolderMode = 02775;
const mode_t kFallbackFolderMode = 0700;
const int kCandidateCount = 1000;

// A path counts as inside the fallback folder when it starts with the folder's own path, taken
// with an empty file name; such files are always opened without following links.
bool in_fallback_folder(const std::string& path) {
  const std::string folder = posix::GetBackupTempPath(std::string());
  return path.compare(0, folder.size(), folder) == 0;
}

void append_error_lines(std::vector<std::string>& lines, const std::string& first, const std::exception& e) {
  lines.push_back("Error: " + first);
  lines.push_back(std::string("Error: ") + e.what());
}

log_file_ptr_t open_and_check(const std::string& path, bool nofollow) {
  // The quiet rotation drops any failure, so a log that cannot be rotated is still opened and
  // used.
  const log_file_ptr_t receiver = open_locked_log_file(path, nofollow || in_fallback_folder(path)).first;
  rotate_if_needed_quietly(receiver);
  return receiver;
}

}  // namespace

log_file_ptr_t make_stdout_log(std::vector<std::string>& lines) {
  try {
    return boost::make_shared<stdout_log_file_t>();
  } catch (const std::exception& e) {
    append_error_lines(lines, "Failed to initialize stdout log.", e);
    return log_file_ptr_t();
  }
}

log_file_ptr_t make_file_log(const std::vector<std::string>& paths, bool nofollow,
                             std::vector<std::string>& lines) {
  try {
    return open_and_check(choose_log_path(paths), nofollow);
  } catch (const std::exception& e) {
    // Only the first candidate is named, whichever one actually failed; an empty list reports
    // "n/a".
    append_error_lines(
        lines, util::format_message("Failed to initialize log [%1].", paths.empty() ? "n/a" : paths.front()),
        e);
    return log_file_ptr_t();
  }
}

log_file_ptr_t make_single_file_log(const std::string& path, bool nofollow, std::vector<std::string>& lines) {
  try {
    return open_and_check(create_log_file_or_alternative(path), nofollow);
  } catch (const std::exception& e) {
    append_error_lines(lines, util::format_message("Failed to initialize log [%1].", path), e);
    return log_file_ptr_t();
  }
}

void create_log_file(const std::string& path) {
  try {
    // The setgid bit in 02775 makes files created in the folder take the folder's group.
    CPathUtils::CreateDirectory(CPathUtils::GetParentPath(path, false), true, kLogFolderMode);
    // Root must not chmod or append to the target of a link planted at the log's place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLogFileMode);
    if (fd == -1) throw posix::errno_exc_t("Cannot create a log file.", errno);
    struct stat info;
    if (::fstat(fd, &info) == -1) {
      const int error = errno;
      ::close(fd);
      throw posix::errno_exc_t("Failed to get file permissions.", error);
    }
    // The file-type bits are masked off by 07777 before comparing; only a mode other than 0664,
    // for example 0644 left by a restrictive creation mask, is changed.
    if ((info.st_mode & 07777) != kLogFileMode && ::fchmod(fd, kLogFileMode) == -1) {
      const int error = errno;
      ::close(fd);
      throw posix::errno_exc_t("Failed to set permissions.", error);
    }
    ::close(fd);
  } catch (const std::exception& e) {
    // Every failure above, errno ones included, is passed on with the path added.
    exc::rethrow_with_trace_fmt1("Failed to create log file [%1].", path, e);
  }
}

std::string choose_log_path(const std::vector<std::string>& paths) {
  if (paths.empty()) throw exc::runtime_exc_t("Log paths list is empty.");
  // Only the most recent failure is kept; it is thrown again when no alternative place exists.
  std::exception_ptr last_failure;
  for (const std::string& path : paths) {
    try {
      create_log_file(path);
      return path;
    } catch (const std::exception&) {
      last_failure = std::current_exception();
    }
  }
  // The fallback is derived from the first path, not from the last one tried.
  return get_alternative_log_path(paths.front(), last_failure);
}

std::string create_log_file_or_alternative(const std::string& path) {
  try {
    create_log_file(path);
    return path;
  } catch (const std::exception&) {
    return get_alternative_log_path(path, std::current_exception());
  }
}

std::string get_alternative_log_path(const std::string& path, const std::exception_ptr& last_failure) {
  std::string alternative;
  if (posix::GetAlternativeLogPath(path, alternative)) {
    const std::string folder = CPathUtils::GetParentPath(alternative, false);
    CPathUtils::CreateDirectory(folder, true, kFallbackFolderMode);
    check_fallback_folder(folder);
    return alternative;
  }
  // A bare file name such as "a.log" has no parent folder and so no fallback; then the recorded
  // failure, or a generic error when none was recorded, is thrown.
  if (last_failure) std::rethrow_exception(last_failure);
  throw exc::runtime_exc_t("Failed to get alternative log path for path '%1'", path);
}

std::string make_alternative_name(const std::string& path, const std::string& number) {
  std::string base = path;
  std::string extension = ".log";
  // rfind finds the last dot. Only a final ".log", in any letter case, is split off: "/x/a.LOG"
  // with "2" gives "/x/a_2.LOG". A lone trailing dot is dropped and no extension is added; any
  // other suffix stays in the base and ".log" is appended.
  const std::string::size_type dot = path.rfind('.');
  if (dot != std::string::npos) {
    const std::string tail = path.substr(dot);
    if (tail.size() == 4 && util::iequals(tail, ".log")) {
      base = path.substr(0, dot);
      extension = tail;
    } else if (dot + 1 == path.size()) {
      base = path.substr(0, dot);
      extension.clear();
    }
  }
  return base + "_" + number + extension;
}

std::string make_candidate_name(const std::string& path, int index) {
  return index == 0 ? path : make_alternative_name(path, std::to_string(index));
}

std::pair<log_file_ptr_t, std::string> open_locked_log_file(const std::string& path, bool nofollow) {
  posix::file_open_params_t params;
  params.disposition = posix::file_open_always;
  params.access = posix::file_access_read | posix::file_access_write;
  params.share = 1;
  params.flags = posix::file_flag_append | (nofollow ? posix::file_flag_nofollow : 0);
  // Index 0 tries the path itself, then "_1" to "_999". A lock held elsewhere surfaces as
  // file_locked_exc_t and moves on to the next name, while any other exception leaves the loop at
  // once.
  for (int index = 0; index < kCandidateCount; ++index) {
    const std::string candidate = make_candidate_name(path, index);
    try {
      return std::make_pair(boost::make_shared<posix::posix_log_file_t>(candidate, params), candidate);
    } catch (const exc::file_locked_exc_t&) {
      // Another process writes this one; try the next name.
    }
  }
  throw exc::runtime_exc_t("All log files are locked.");
}

}  // namespace receiver
}  // namespace logging
