#pragma once

// Paths of the system root, reached from a descriptor of the root and never out of it. A step on a path
// of the root first finds the directory that holds the path, one component at a time, each opened
// without following a link (a link on the way is read and followed by hand), and then acts on that
// directory's descriptor and the name in it: a link swapped in between a check and a change is never
// followed, and no step acts on anything outside the root.
//
// A symbolic link met on the way is followed as the kernel would follow it, as long as that stays in
// the root: a relative target from the directory the link lies in, an absolute one when it names the
// root or a path under it (pkgadd writes a package's absolute link target so, placed under the root).
// A link that leads out of the root, by an absolute target elsewhere or by ".." above the root, is
// refused, and so is a chain of more than 40 links.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// A file descriptor, closed when the object goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes it now: 0, or -1 with errno set, which a write that only shows its failure at the close
  // (a full disk over NFS) needs.
  int Close();

 private:
  int fd_ = -1;
};

// The system root, open (O_PATH) for the whole run.
int RootDirectory();

// One directory on the way to a place: its identity and its name in the directory above it.
struct RouteStep {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

// Where a path of the installed system lies: the directory that holds it, open (O_PATH), and its name
// there. The root itself lies in itself as ".".
struct Place {
  // The path of the installed system it was found for.
  std::string path;
  Descriptor directory;
  std::string name;
  // The path under the system root, for messages.
  std::string shown;
  // The directories below the root on the way to `directory`, itself included (none for the root), as
  // they lie on disk: links followed.
  std::vector<RouteStep> route;
};

// Finds where `path` (a plain absolute path of the installed system, "/opt/pkg/file") lies. False when a
// directory on the way is not there: ENOENT, or something other than a directory or a link standing
// where a directory should (ENOTDIR). Throws Failure (status 1), naming the path, when a link on the way
// leads out of the root, or a directory on the way cannot be opened or examined.
bool FindPlace(const std::string& path, Place& place);
// The directory `path` itself, open (O_PATH), a link at its end followed as those on the way. False
// when it is not there or is not a directory; throws as FindPlace does.
bool FindDirectory(const std::string& path, Descriptor& directory);
// The directory `path`, made with its missing parents (mode 0755) when it is not there, open (O_PATH).
// Throws Failure (status 1) when it cannot be reached or made.
Descriptor MakeDirectories(const std::string& path);

// The folder `relative` ("install/sub") of `directory`, made with its missing parents (mode 0755) when
// it is not there, open (O_PATH), never through a link; `shown` is `directory` for messages. Throws
// Failure (status 1) when it cannot be made or opened.
Descriptor MakeFoldersAt(int directory, const std::string& relative, const std::string& shown);

// The status of `name` in `directory` (lstat): false when it is not there; any other failure throws
// Failure (status 1) naming `shown`.
bool ExamineAt(int directory, const std::string& name, struct stat& info, const std::string& shown);
inline bool Examine(const Place& place, struct stat& info) {
  return ExamineAt(place.directory.get(), place.name, info, place.shown);
}
// Opens `name` in `directory` itself, never a link's target, with `flags` (O_PATH, O_RDONLY, ...) and
// O_NOFOLLOW | O_CLOEXEC. False when it is not there; any other failure throws Failure naming `shown`.
// A link there opens as the link itself with O_PATH, and fails (ELOOP) otherwise.
bool OpenAt(int directory, const std::string& name, int flags, Descriptor& opened, const std::string& shown);

// Gives the file open as `fd` (an O_PATH descriptor too) the owner `uid`:`gid` (either -1: that one is
// kept) and, with `setMode`, the mode `mode`, each only where it differs. The owner goes first: a change
// of owner clears the set-id bits of the mode. Whether it changed anything; throws Failure (status 1)
// naming `shown` and the owner or mode it could not give.
bool GiveModeAndOwner(int fd, const std::string& shown, uid_t uid, gid_t gid, bool setMode, mode_t mode);

// The names in the directory open as `directory` (O_PATH will do), without "." and "..". Throws Failure
// (status 1) naming `shown` when it cannot be listed whole.
std::vector<std::string> ListDirectoryAt(int directory, const std::string& shown);
// Reads the file `name` of `directory`, never through a link: false when it is not there; a link, or a
// failure to open or read it, throws Failure (status 1) naming `shown`.
bool ReadFileAt(int directory, const std::string& name, std::string& content, const std::string& shown);
// The same for the file `path` of the installed system (a settings file of the root).
bool ReadRootFile(const std::string& path, std::string& content);
// Writes `name` in `directory` through a new file of a random name beside it, renamed into place.
void WriteFileAtomicAt(int directory, const std::string& name, const std::string& content, mode_t mode,
                       const std::string& shown);
// Flushes `name` of `directory` (a regular file or a directory; "." for the directory itself) to disk,
// needing no more rights than writing did: a file that may be written but not read is opened for
// writing, and a directory that cannot be opened at all (mode 0311 as a user other than root) is
// flushed with its whole file system, through the nearest folder above it on that file system that can
// be opened. Anything else, or nothing there, has nothing of its own to flush. False with `reason`
// set when it fails.
bool FlushAt(int directory, const std::string& name, const std::string& shown, std::string& reason);
// Removes `name` of `directory` with all it holds, never following a link; nothing there is nothing to
// remove. False with `reason` naming the first entry that could not be removed (the rest is still
// tried).
bool RemoveTreeAt(int directory, const std::string& name, const std::string& shown, std::string& reason);
// Copies the file, symbolic link or FIFO `fromName` of `fromDirectory` to `toName` in `toDirectory`,
// replacing what is there, with its mode, its times and, as root, its owner. The copy is made under the
// new name `temporary` beside the target (which must not exist; the caller clears it should a kill
// leave the copy behind), flushed to disk and renamed into place. False with `reason` set when it
// cannot.
bool CopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
            const std::string& temporary, std::string& reason);
// Gives `fromName` of `fromDirectory` the new name `toName` in `toDirectory` too: a hard link, or, where
// the two lie on different file systems or the file system has no hard links, a copy (CopyAt, under
// the temporary name `temporary`). False with `reason` set when it cannot.
bool LinkOrCopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
                  const std::string& temporary, std::string& reason);

}  // namespace standin
