#include "journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "standin.h"

namespace standin {

void Journal::Created(const std::string& path) {
  Action action;
  action.path = path;
  actions_.push_back(action);
}

void Journal::Save(const std::string& path, bool keepInPlace) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    Created(path);
    return;
  }
  if (S_ISDIR(info.st_mode)) throw Failure(1, "cannot replace the directory " + path);
  std::string backup = backupDir_ + "/" + std::to_string(++counter_);
  // The path is recorded only once its backup is whole, and until then it stays in place: a move
  // between file systems copies first.
  std::string reason;
  if (keepInPlace && S_ISREG(info.st_mode)) {
    if (!CopyPath(path, backup, reason)) throw Failure(1, "cannot copy " + path + " aside: " + reason);
  } else if (!MovePath(path, backup, reason)) {
    throw Failure(1, "cannot move " + path + " aside: " + reason);
  }
  Action action;
  action.path = path;
  action.backup = backup;
  actions_.push_back(action);
}

bool Journal::RemoveDirectory(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || rmdir(path.c_str()) != 0) return false;
  Action action;
  action.path = path;
  action.directory = true;
  action.mode = info.st_mode & 07777;
  action.uid = info.st_uid;
  action.gid = info.st_gid;
  actions_.push_back(action);
  return true;
}

void Journal::Rollback() {
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    struct stat info;
    if (lstat(it->path.c_str(), &info) == 0 && !it->directory) {
      if (S_ISDIR(info.st_mode))
        rmdir(it->path.c_str());
      else
        unlink(it->path.c_str());
    }
    std::string reason;
    if (!it->backup.empty() && !MovePath(it->backup, it->path, reason))
      std::cerr << program_invocation_short_name << ": WARNING: cannot put back " << it->path << ": "
                << reason << "\n";
    if (it->directory && mkdir(it->path.c_str(), it->mode) == 0) {
      // Owners only change as root; elsewhere the directories stay the caller's.
      if (geteuid() == 0) lchown(it->path.c_str(), it->uid, it->gid);
      chmod(it->path.c_str(), it->mode);
    }
  }
  actions_.clear();
}

}  // namespace standin
