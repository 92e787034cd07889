#pragma once

// What a package operation changed on disk, kept so that the operation can be undone when a later
// step fails or a signal (or a broken output pipe) interrupts it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// Changes on disk, undone in reverse order. Backups go to a folder of the operation's staging, which
// the next operation removes should this one be killed.
class Journal {
 public:
  explicit Journal(std::string backupDir) : backupDir_(std::move(backupDir)) {}

  // A path made new: undoing removes it.
  void Created(const std::string& path);
  // Takes an existing non-directory out of the way (moved, or copied when a class-action script
  // must still see it) so that undoing puts it back; a path that does not exist counts as created.
  void Save(const std::string& path, bool keepInPlace);
  // Removes `path` when it is an empty directory, so that undoing makes it again with its mode and
  // owner; false when it is not there, not a directory or not empty.
  bool RemoveDirectory(const std::string& path);
  void Rollback();

 private:
  struct Action {
    std::string path;
    // Where the earlier content waits; empty for none.
    std::string backup;
    // A removed directory, made again with these.
    bool directory = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
  };

  std::string backupDir_;
  int counter_ = 0;
  std::vector<Action> actions_;
};

}  // namespace standin
