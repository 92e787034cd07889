/*
 * Checks, before any log is written there, the properties a folder must have that the header
 * states. lstat is used rather than stat, so a symbolic link is seen as a link and is not
 * followed. Each failed check throws its own message.
 */
#include "logfile/fallback_folder_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"

namespace logging {
namespace receiver {

namespace {

std::string octal_text(mode_t mode) {
  std::ostringstream out;
  out << std::oct << mode;
  return out.str();
}

}  // namespace

void check_fallback_folder(const std::string& folder) {
  struct stat info;
  if (::lstat(folder.c_str(), &info) == -1) {
    throw posix::errno_exc_t("Failed to check the log folder [%1].", folder, errno);
  }
  if (S_ISLNK(info.st_mode)) throw exc::runtime_exc_t("The log folder [%1] is a symbolic link.", folder);
  if (!S_ISDIR(info.st_mode)) throw exc::runtime_exc_t("The log folder [%1] is not a directory.", folder);
  const uid_t owner = ::geteuid();
  if (info.st_uid != owner) {
    throw exc::runtime_exc_t("The log folder [%1] is owned by user [%2], not by user [%3].", folder,
                             static_cast<uint32_t>(info.st_uid), static_cast<uint32_t>(owner));
  }
  // For example, mode 0755 passes, while 0775 and 0777 fail. The message shows the permission bits
  // in octal.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw exc::runtime_exc_t("The log folder [%1] may be written by its group or by others (mode [%2]).",
                             folder, octal_text(info.st_mode & 07777));
  }
}

}  // namespace receiver
}  // namespace logging
