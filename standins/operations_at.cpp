/*
 * Filesystem steps taken relative to an open directory descriptor, with O_NOFOLLOW so a symbolic
 * link at the last name is never followed. Each failure becomes a Failure with status 1 that names
 * the `shown` path. The one exception is tree removal: RemoveTreeAt walks the tree through
 * RemoveEntry, keeps only the first failure and goes on removing the rest. Mode and owner changes
 * run the hook set by SetBeforeModeOrOwnerChange just before they touch a file. Files are written
 * under a random temporary name and then renamed over the target.
 */
#include "operations_at.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "failure.h"
#include "files.h"
#include "paths.h"

// Linux 6.6 and later; the number is the same on every architecture but alpha.
#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif

namespace standin {

namespace {

// Deeper than any tree the stand-ins remove: their own folders and package records.
const int kDeepestTree = 256;

// Called with the shown name just before any owner or mode change is made; null means nothing is
// called.
BeforeChangeHook beforeChange = nullptr;

// Only the low 12 bits, as four octal digits: a st_mode of 0100644 prints as "0644".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Changes the mode of the file open as `fd`, which may be an O_PATH descriptor, which fchmod refuses:
// fchmodat2 acts on the descriptor itself. A kernel without it (ENOSYS), or without its AT_EMPTY_PATH
// (EINVAL), is given the descriptor's /proc/self/fd link instead, which leads to the file the descriptor
// names only as long as nothing else stands at /proc/self/fd (a file system mounted there): another file
// is refused before it is changed. "" when the change was made, or why not.
std::string ChangeMode(int fd, mode_t mode) {
  // With "" and AT_EMPTY_PATH, fchmodat2 changes the file `fd` names, even when `fd` was opened
  // with O_PATH.
  if (syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) return "";
  // Only a missing call or a missing flag falls back to the link; any other refusal is returned as
  // it is.
  if (errno != ENOSYS && errno != EINVAL) return ErrnoText();
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  struct stat opened, there;
  if (fstat(fd, &opened) != 0) return ErrnoText();
  if (stat(link.c_str(), &there) != 0) return "cannot examine " + link + ": " + ErrnoText();
  // The same device and inode prove the link still leads to the opened file before chmod follows
  // it.
  if (there.st_dev != opened.st_dev || there.st_ino != opened.st_ino)
    return link + ", through which this kernel gives a mode, is another file";
  return chmod(link.c_str(), mode) == 0 ? "" : ErrnoText();
}

// Later failures are dropped, so the message names the earliest problem met.
void KeepFirst(std::string& failure, const std::string& what) {
  if (failure.empty()) failure = what;
}

// Removes `name` under `directory`. Failures are recorded in `failure` instead of thrown, so the
// rest of the tree is still removed. ENOENT at any step counts as already gone. A folder is
// entered through an O_PATH descriptor opened without following links, so a folder replaced by a
// link is not walked.
void RemoveEntry(int directory, const std::string& name, const std::string& shown, int depth,
                 std::string& failure) {
  struct stat info;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) KeepFirst(failure, "cannot examine " + shown + ": " + ErrnoText());
    return;
  }
  const bool folder = S_ISDIR(info.st_mode);
  if (folder) {
    Descriptor opened(openat(directory, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.valid()) {
      if (errno != ENOENT) KeepFirst(failure, "cannot open " + shown + ": " + ErrnoText());
    } else if (depth >= kDeepestTree) {
      KeepFirst(failure, "cannot remove " + shown + ": it lies deeper than " + std::to_string(kDeepestTree) +
                             " folders");
      return;
    } else {
      try {
        for (const std::string& entry : ListDirectoryAt(opened.get(), shown))
          RemoveEntry(opened.get(), entry, shown + "/" + entry, depth + 1, failure);
      } catch (const Failure& listing) {
        // What cannot be listed cannot be emptied; its removal below says what stays.
        KeepFirst(failure, listing.what());
      }
    }
  }
  // A folder whose entries could not all be removed fails here too (not empty), but KeepFirst
  // keeps the earlier, more specific reason.
  if (unlinkat(directory, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    KeepFirst(failure, "cannot remove " + shown + ": " + ErrnoText());
}

}  // namespace

// True when `name` exists, judged without following a final link; false when NotThere accepts
// errno; any other error throws.
bool ExamineAt(int directory, const std::string& name, struct stat& info, const std::string& shown) {
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (NotThere(errno)) return false;
  throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
}

// False only on ENOENT. O_NOFOLLOW and O_CLOEXEC are always added to `flags`.
bool OpenAt(int directory, const std::string& name, int flags, Descriptor& opened, const std::string& shown) {
  opened = Descriptor(openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (opened.valid()) return true;
  if (errno == ENOENT) return false;
  throw Failure(1, "cannot open " + shown + ": " + ErrnoText());
}

// Works on a duplicate, so the caller's descriptor stays open. Each component is created (EEXIST
// accepted) and then opened without following links, so every step goes into a real directory. An
// empty `relative` returns the duplicate itself.
Descriptor MakeFoldersAt(int directory, const std::string& relative, const std::string& shown) {
  Descriptor current(fcntl(directory, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) throw Failure(1, "cannot open " + shown + ": " + ErrnoText());
  std::string here = shown;
  for (const std::string& name : PathComponents(relative)) {
    here += "/" + name;
    if (mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
      throw Failure(1, "cannot create directory " + here + ": " + ErrnoText());
    Descriptor next;
    if (!OpenAt(current.get(), name, O_PATH | O_DIRECTORY, next, here))
      throw Failure(1, "cannot open " + here + ": " + std::strerror(ENOENT));
    current = std::move(next);
  }
  return current;
}

// -1 for `uid` or `gid` leaves that id alone. Returns false when nothing needed changing, true
// after a change. The owner changes first and the mode second, since a chown can clear set-id
// bits: 04755 may read 0755 afterwards, and that is then set again.
bool GiveModeAndOwner(int fd, const std::string& shown, uid_t uid, gid_t gid, bool setMode, mode_t mode) {
  struct stat info;
  if (fstat(fd, &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
  const uid_t newUid = uid != static_cast<uid_t>(-1) && uid != info.st_uid ? uid : static_cast<uid_t>(-1);
  const gid_t newGid = gid != static_cast<gid_t>(-1) && gid != info.st_gid ? gid : static_cast<gid_t>(-1);
  const bool owner = newUid != static_cast<uid_t>(-1) || newGid != static_cast<gid_t>(-1);
  // Reads `info` by reference, so each call sees the latest fstat.
  const auto modeDiffers = [&info, setMode, mode] {
    return setMode && (info.st_mode & 07777) != (mode & 07777);
  };
  if (!owner && !modeDiffers()) return false;
  if (beforeChange != nullptr) beforeChange(shown);
  if (owner) {
    // With "" and AT_EMPTY_PATH this acts on `fd` itself, O_PATH descriptors included.
    if (fchownat(fd, "", newUid, newGid, AT_EMPTY_PATH) != 0) {
      const std::string wanted = std::to_string(uid != static_cast<uid_t>(-1) ? uid : info.st_uid) + ":" +
                                 std::to_string(gid != static_cast<gid_t>(-1) ? gid : info.st_gid);
      throw Failure(1, "cannot give " + shown + " the owner " + wanted + ": " + ErrnoText());
    }
    // The change of owner may have cleared set-id bits.
    if (setMode && fstat(fd, &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
  }
  if (!modeDiffers()) return true;
  const std::string failing = "cannot give " + shown + " the mode " + ModeText(mode) + ": ";
  const std::string refused = ChangeMode(fd, mode & 07777);
  if (!refused.empty()) throw Failure(1, failing + refused);
  if (fstat(fd, &info) != 0) throw Failure(1, failing + "cannot examine it after the change: " + ErrnoText());
  // The mode is read back after the change, so a change the file system took without keeping it is
  // still reported.
  if (modeDiffers())
    throw Failure(1, failing + "it has the mode " + ModeText(info.st_mode) + " after the change");
  return true;
}

// Only when the effective user is root are the owner ids passed on; every other caller gets the
// mode alone.
bool TakeOnModeAndOwner(int fd, const std::string& shown, mode_t mode, uid_t uid, gid_t gid) {
  const bool root = geteuid() == 0;
  return GiveModeAndOwner(fd, shown, root ? uid : static_cast<uid_t>(-1), root ? gid : static_cast<gid_t>(-1),
                          true, mode);
}

void SetBeforeModeOrOwnerChange(BeforeChangeHook hook) { beforeChange = hook; }

// Opening "." through `directory` gives a readable descriptor even when `directory` is O_PATH.
// Names come in readdir's order, without "." and "..".
std::vector<std::string> ListDirectoryAt(int directory, const std::string& shown) {
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Failure(1, "cannot list " + shown + ": " + ErrnoText());
  DIR* handle = fdopendir(fd);
  if (handle == nullptr) {
    const std::string reason = ErrnoText();
    // fdopendir failed, so the descriptor is still this function's to close; after success,
    // closedir closes it.
    close(fd);
    throw Failure(1, "cannot list " + shown + ": " + reason);
  }
  std::vector<std::string> names;
  for (;;) {
    // Cleared before each readdir, since a null result means the end only while errno stays 0.
    errno = 0;
    const dirent* entry = readdir(handle);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  closedir(handle);
  if (error != 0) throw Failure(1, "cannot list " + shown + ": " + std::strerror(error));
  return names;
}

// False only when the file is missing. A link at `name` fails with ELOOP, which is reported as a
// link, not as a bare error.
bool ReadFileAt(int directory, const std::string& name, std::string& content, const std::string& shown) {
  Descriptor fd(openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return false;
    if (error == ELOOP) throw Failure(1, shown + " is a symbolic link, not a regular file");
    throw Failure(1, "cannot open " + shown + ": " + ErrnoText(error));
  }
  const int error = ReadWhole(fd.get(), content);
  if (error != 0) throw Failure(1, "cannot read " + shown + ": " + ErrnoText(error));
  return true;
}

void WriteFileAtomicAt(int directory, const std::string& name, const std::string& content, mode_t mode,
                       const std::string& shown) {
  // A new file of a name nobody can guess, made with O_EXCL: nothing planted beside the target, a link
  // in particular, is opened or truncated.
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The temporary name is `name` + ".tmp" + six of the 62 letters. Only EEXIST is retried, up to
  // 100 times; any other error throws at once.
  std::string temporary;
  Descriptor fd;
  for (int tries = 0; !fd.valid() && tries < 100; ++tries) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
      throw Failure(1, "cannot make a temporary name for " + shown + ": " + ErrnoText());
    temporary = name + ".tmp";
    for (unsigned char byte : random) temporary += letters[byte % (sizeof letters - 1)];
    fd = Descriptor(
        openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() && errno != EEXIST)
      throw Failure(1, "cannot create a temporary file for " + shown + ": " + ErrnoText());
  }
  if (!fd.valid()) throw Failure(1, "cannot create a temporary file for " + shown + ": " + ErrnoText());
  const std::string written = DirName(shown) + "/" + temporary;
  std::string failure;
  if (!WriteAll(fd.get(), content))
    failure = "cannot write " + written + ": " + ErrnoText();
  else if (fchmod(fd.get(), mode) != 0)
    failure = "cannot set the mode of " + written + ": " + ErrnoText();
  // A close can be the first place a deferred write error shows, so it counts as a write failure.
  if (fd.Close() != 0 && failure.empty()) failure = "cannot write " + written + ": " + ErrnoText();
  // Renaming over `name` replaces it in one step: a reader sees either the old content or the new,
  // with `mode` already set.
  if (failure.empty() && renameat(directory, temporary.c_str(), directory, name.c_str()) != 0)
    failure = "cannot write " + shown + ": " + ErrnoText();
  if (failure.empty()) return;
  // On any failure the temporary file is deleted and the first failure is thrown; `name` is left
  // as it was.
  unlinkat(directory, temporary.c_str(), 0);
  throw Failure(1, failure);
}

// True when the whole tree is gone or was never there. Otherwise `reason` holds the first failure,
// and whatever could be removed is already gone.
bool RemoveTreeAt(int directory, const std::string& name, const std::string& shown, std::string& reason) {
  std::string failure;
  RemoveEntry(directory, name, shown, 0, failure);
  reason = failure;
  return failure.empty();
}

}  // namespace standin
