#include "beneath_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include "standin.h"

namespace standin {

namespace {

// As many links as the kernel follows in one lookup.
const int kMostLinks = 40;
// Deeper than any tree the stand-ins remove: their own folders and package records.
const int kDeepestTree = 256;

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start && path.compare(start, end - start, ".") != 0)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The target of the link open as `fd` (O_PATH), of the size `info` gives.
std::string LinkTarget(int fd, const struct stat& info, const std::string& shown) {
  std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
  const ssize_t length = readlinkat(fd, "", &target[0], target.size());
  if (length < 0) throw Failure(1, "cannot read the link " + shown + ": " + ErrnoText());
  // Longer than when it was examined: it was replaced meanwhile.
  if (static_cast<size_t>(length) >= target.size())
    throw Failure(1, "cannot read the link " + shown + ": it changed while it was read");
  target.resize(static_cast<size_t>(length));
  return target;
}

// A walk from the root down through directories, each held open, links followed within the root.
class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path) {}

  // The directory reached last (the root before any).
  int Current() const { return held_.empty() ? RootDirectory() : held_.back().get(); }
  // Where the walk stands, as an installed path ("/" at the root).
  const std::string& Here() const { return here_; }

  // Walks `parts` as directories, each made when missing and `make`. False when one is not there.
  bool Through(const std::vector<std::string>& parts, bool make) {
    std::deque<std::string> pending(parts.begin(), parts.end());
    while (!pending.empty()) {
      const std::string name = pending.front();
      pending.pop_front();
      if (name == "..") {
        Up();
        continue;
      }
      const std::string shown = RootPath(Joined(here_, name));
      Descriptor opened(openat(Current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!opened.valid() && errno == ENOENT && make) {
        if (mkdirat(Current(), name.c_str(), 0755) != 0 && errno != EEXIST)
          throw Failure(1, "cannot create directory " + shown + ": " + ErrnoText());
        opened = Descriptor(openat(Current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      }
      if (!opened.valid()) {
        if (errno == ENOENT) return false;
        throw Failure(1, "cannot open " + shown + ": " + ErrnoText());
      }
      struct stat info;
      if (fstat(opened.get(), &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
      if (S_ISDIR(info.st_mode)) {
        held_.push_back(std::move(opened));
        route_.push_back({info.st_dev, info.st_ino, name});
        here_ = Joined(here_, name);
        continue;
      }
      if (!S_ISLNK(info.st_mode)) {
        if (make) throw Failure(1, shown + " exists and is not a directory");
        return false;
      }
      const std::vector<std::string> more = Follow(opened.get(), info, shown);
      pending.insert(pending.begin(), more.begin(), more.end());
    }
    return true;
  }

  // The parts of the target of the link open as `fd` (described by `info`), to be walked from where
  // the walk stands: an absolute target first takes the walk back to the root. Throws Failure when it
  // leads out of the root or the chain of links is too long.
  std::vector<std::string> Follow(int fd, const struct stat& info, const std::string& shown) {
    if (++links_ > kMostLinks)
      throw Failure(1, "cannot reach " + RootPath(path_) + ": " + std::strerror(ELOOP));
    std::string target = LinkTarget(fd, info, shown);
    // The kernel reads an empty target as a path that is not there, as this empty name is.
    if (target.empty()) return {"", ""};
    if (target[0] == '/') {
      const std::string& root = SystemRoot();
      if (!root.empty()) {
        if (target != root && !StartsWith(target, root + "/"))
          throw Failure(1, shown + " is a link to " + target + ", which leads out of the system root");
        target = target.substr(root.size());
      }
      held_.clear();
      route_.clear();
      here_ = "/";
    }
    return Components(target);
  }

  // One directory up; above the root only a link's target can climb, the paths given being plain.
  void Up() {
    if (held_.empty())
      throw Failure(1,
                    "cannot reach " + RootPath(path_) + ": a link on the way climbs out of the system root");
    held_.pop_back();
    route_.pop_back();
    here_ = DirName(here_);
  }

  // The directory reached, for the caller to keep.
  Descriptor TakeCurrent() {
    if (!held_.empty()) {
      Descriptor last = std::move(held_.back());
      held_.pop_back();
      return last;
    }
    Descriptor root(fcntl(RootDirectory(), F_DUPFD_CLOEXEC, 0));
    if (!root.valid()) throw Failure(1, "cannot open the system root " + SystemRoot() + ": " + ErrnoText());
    return root;
  }

  std::vector<RouteStep> TakeRoute() { return std::move(route_); }

 private:
  const std::string path_;
  std::vector<Descriptor> held_;
  std::vector<RouteStep> route_;
  std::string here_ = "/";
  int links_ = 0;
};

void CheckPlain(const std::string& path) {
  if (path.empty() || path[0] != '/' || HasDotDot(path) || path.find('\0') != std::string::npos)
    throw Failure(1, "bad path \"" + path + "\": not a plain absolute path");
}

// Where `path` lies, a link at its end followed too when `followLast`; false as FindPlace tells.
bool Locate(const std::string& path, bool followLast, Place& place) {
  CheckPlain(path);
  std::vector<std::string> parts = Components(path);
  Walk walk(path);
  std::string last = parts.empty() ? "." : parts.back();
  if (!parts.empty()) parts.pop_back();
  if (!walk.Through(parts, false)) return false;
  for (;;) {
    if (last == "..") {
      walk.Up();
      last = ".";
    }
    if (!followLast || last == ".") break;
    struct stat info;
    const std::string shown = RootPath(Joined(walk.Here(), last));
    Descriptor link;
    if (!OpenAt(walk.Current(), last, O_PATH, link, shown)) break;
    if (fstat(link.get(), &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
    if (!S_ISLNK(info.st_mode)) break;
    std::vector<std::string> target = walk.Follow(link.get(), info, shown);
    last = target.empty() ? "." : target.back();
    if (!target.empty()) target.pop_back();
    if (!walk.Through(target, false)) return false;
  }
  place.path = path;
  place.shown = RootPath(path);
  place.name = last;
  place.route = walk.TakeRoute();
  place.directory = walk.TakeCurrent();
  return true;
}

// Changes the mode of the file open as `fd`, which may be an O_PATH descriptor, which fchmod refuses:
// its /proc/self/fd link leads to the very file the descriptor names, whatever stands at its path now.
int ChangeMode(int fd, mode_t mode) { return chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode); }

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Flushes the file system that holds `shown` (described by `info`, in the directory `directory`, or
// the directory itself when `name` is "."), for a path that cannot be opened itself: through the
// nearest folder above it on that file system that can be opened, up to the root.
bool FlushFileSystemOf(int directory, const std::string& name, const struct stat& info,
                       const std::string& shown, std::string& reason) {
  struct stat root;
  if (fstat(RootDirectory(), &root) != 0) {
    reason = "cannot examine the system root to flush " + shown + " to disk: " + ErrnoText();
    return false;
  }
  Descriptor folder(name == "." ? openat(directory, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                : fcntl(directory, F_DUPFD_CLOEXEC, 0));
  std::string why = "it cannot be opened (" + std::string(std::strerror(EACCES)) + ")";
  for (int depth = 0; folder.valid() && depth < 4096; ++depth) {
    struct stat there;
    if (fstat(folder.get(), &there) != 0) break;
    if (there.st_dev != info.st_dev) {
      why += ", and the folders above it lie on another file system";
      reason = "cannot flush " + shown + " to disk: " + why;
      return false;
    }
    Descriptor readable(openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid()) {
      if (syncfs(readable.get()) == 0) return true;
      reason = "cannot flush the file system of " + shown + " to disk: " + ErrnoText();
      return false;
    }
    if (errno != EACCES) {
      reason = "cannot flush " + shown + " to disk: " + why + ", nor can the folder above it be opened (" +
               ErrnoText() + ")";
      return false;
    }
    if (there.st_dev == root.st_dev && there.st_ino == root.st_ino) break;
    folder = Descriptor(openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  reason = "cannot flush " + shown + " to disk: " + why + ", nor can any folder above it on its file system";
  return false;
}

// Copies the regular file open as `source` (described by `info`) into the new file `fd`: content, then
// owner as root, mode and times, and on disk before it is renamed into place, since a copy may become
// the only one. False with errno set.
bool CopyRegularFile(int source, const struct stat& info, int fd, const std::string& shown) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(fd, std::string(buffer, static_cast<size_t>(got)))) return false;
  }
  const bool root = geteuid() == 0;
  try {
    GiveModeAndOwner(fd, shown, root ? info.st_uid : static_cast<uid_t>(-1),
                     root ? info.st_gid : static_cast<gid_t>(-1), true, info.st_mode & 07777);
  } catch (const Failure&) {
    return false;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  return futimens(fd, times) == 0 && fsync(fd) == 0;
}

// Makes the copy of `fromName` of `fromDirectory` (described by `info`) as `temporary` in
// `toDirectory`. False with errno set; ENOTSUP for a file of a type it does not copy.
bool CopyToNewName(int fromDirectory, const std::string& fromName, const struct stat& info, int toDirectory,
                   const std::string& temporary) {
  const auto undo = [&] {
    const int error = errno;
    unlinkat(toDirectory, temporary.c_str(), 0);
    errno = error;
    return false;
  };
  const std::string shown = temporary;
  if (S_ISREG(info.st_mode)) {
    Descriptor source(openat(fromDirectory, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid()) return false;
    Descriptor copy(
        openat(toDirectory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid()) return false;
    if (!CopyRegularFile(source.get(), info, copy.get(), shown) || copy.Close() != 0) return undo();
    return true;
  }
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = readlinkat(fromDirectory, fromName.c_str(), &target[0], target.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) >= target.size()) {
      errno = EAGAIN;  // the link changed while it was read
      return false;
    }
    target.resize(static_cast<size_t>(length));
    if (symlinkat(target.c_str(), toDirectory, temporary.c_str()) != 0) return false;
    // A link's own times too: the copy stands for the link as it was.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    (void)utimensat(toDirectory, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (geteuid() == 0 &&
        fchownat(toDirectory, temporary.c_str(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
      return undo();
    return true;
  }
  if (S_ISFIFO(info.st_mode)) {
    if (mkfifoat(toDirectory, temporary.c_str(), 0600) != 0) return false;
    Descriptor fifo;
    try {
      if (!OpenAt(toDirectory, temporary, O_PATH, fifo, shown)) return false;
      const bool root = geteuid() == 0;
      GiveModeAndOwner(fifo.get(), shown, root ? info.st_uid : static_cast<uid_t>(-1),
                       root ? info.st_gid : static_cast<gid_t>(-1), true, info.st_mode & 07777);
    } catch (const Failure&) {
      return undo();
    }
    return true;
  }
  errno = ENOTSUP;
  return false;
}

void KeepFirst(std::string& failure, const std::string& what) {
  if (failure.empty()) failure = what;
}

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
  if (unlinkat(directory, name.c_str(), folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    KeepFirst(failure, "cannot remove " + shown + ": " + ErrnoText());
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

int Descriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 ? 0 : close(fd);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int RootDirectory() {
  static const int root = [] {
    const std::string& path = SystemRoot();
    const int fd = open(path.empty() ? "/" : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure(1, "cannot open the system root " + path + ": " + ErrnoText());
    return fd;
  }();
  return root;
}

bool FindPlace(const std::string& path, Place& place) { return Locate(path, false, place); }

bool FindDirectory(const std::string& path, Descriptor& directory) {
  Place place;
  if (!Locate(path, true, place)) return false;
  if (place.name == ".") {
    directory = std::move(place.directory);
    return true;
  }
  // Not a link: a directory is opened itself, anything else is not one.
  Descriptor opened;
  if (!OpenAt(place.directory.get(), place.name, O_PATH, opened, place.shown)) return false;
  struct stat info;
  if (fstat(opened.get(), &info) != 0) throw Failure(1, "cannot examine " + place.shown + ": " + ErrnoText());
  if (!S_ISDIR(info.st_mode)) return false;
  directory = std::move(opened);
  return true;
}

Descriptor MakeDirectories(const std::string& path) {
  CheckPlain(path);
  Walk walk(path);
  if (!walk.Through(Components(path), true))
    throw Failure(1, "cannot create directory " + RootPath(path) + ": " + std::strerror(ENOENT));
  return walk.TakeCurrent();
}

Descriptor MakeFoldersAt(int directory, const std::string& relative, const std::string& shown) {
  Descriptor current(fcntl(directory, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) throw Failure(1, "cannot open " + shown + ": " + ErrnoText());
  std::string here = shown;
  for (const std::string& name : Components(relative)) {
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

bool ExamineAt(int directory, const std::string& name, struct stat& info, const std::string& shown) {
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (NotThere(errno)) return false;
  throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
}

bool OpenAt(int directory, const std::string& name, int flags, Descriptor& opened, const std::string& shown) {
  opened = Descriptor(openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (opened.valid()) return true;
  if (errno == ENOENT) return false;
  throw Failure(1, "cannot open " + shown + ": " + ErrnoText());
}

bool GiveModeAndOwner(int fd, const std::string& shown, uid_t uid, gid_t gid, bool setMode, mode_t mode) {
  struct stat info;
  if (fstat(fd, &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
  const uid_t newUid = uid != static_cast<uid_t>(-1) && uid != info.st_uid ? uid : static_cast<uid_t>(-1);
  const gid_t newGid = gid != static_cast<gid_t>(-1) && gid != info.st_gid ? gid : static_cast<gid_t>(-1);
  const bool owner = newUid != static_cast<uid_t>(-1) || newGid != static_cast<gid_t>(-1);
  if (owner) {
    if (fchownat(fd, "", newUid, newGid, AT_EMPTY_PATH) != 0) {
      const std::string wanted = std::to_string(uid != static_cast<uid_t>(-1) ? uid : info.st_uid) + ":" +
                                 std::to_string(gid != static_cast<gid_t>(-1) ? gid : info.st_gid);
      throw Failure(1, "cannot give " + shown + " the owner " + wanted + ": " + ErrnoText());
    }
    // The change of owner may have cleared set-id bits.
    if (setMode && fstat(fd, &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
  }
  if (!setMode || (info.st_mode & 07777) == (mode & 07777)) return owner;
  if (ChangeMode(fd, mode & 07777) != 0)
    throw Failure(1, "cannot give " + shown + " the mode " + ModeText(mode) + ": " + ErrnoText());
  return true;
}

std::vector<std::string> ListDirectoryAt(int directory, const std::string& shown) {
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Failure(1, "cannot list " + shown + ": " + ErrnoText());
  DIR* handle = fdopendir(fd);
  if (handle == nullptr) {
    const std::string reason = ErrnoText();
    close(fd);
    throw Failure(1, "cannot list " + shown + ": " + reason);
  }
  std::vector<std::string> names;
  for (;;) {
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

bool ReadFileAt(int directory, const std::string& name, std::string& content, const std::string& shown) {
  Descriptor fd(openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return false;
    if (error == ELOOP) throw Failure(1, shown + " is a symbolic link, not a regular file");
    throw Failure(1, "cannot open " + shown + ": " + ErrnoText(error));
  }
  content.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(1, "cannot read " + shown + ": " + ErrnoText());
    if (got == 0) return true;
    content.append(buffer, static_cast<size_t>(got));
  }
}

bool ReadRootFile(const std::string& path, std::string& content) {
  Place place;
  if (!Locate(path, true, place)) return false;
  if (place.name == ".") throw Failure(1, place.shown + " is a directory, not a regular file");
  return ReadFileAt(place.directory.get(), place.name, content, place.shown);
}

void WriteFileAtomicAt(int directory, const std::string& name, const std::string& content, mode_t mode,
                       const std::string& shown) {
  // A new file of a name nobody can guess, made with O_EXCL: nothing planted beside the target, a link
  // in particular, is opened or truncated.
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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
  if (fd.Close() != 0 && failure.empty()) failure = "cannot write " + written + ": " + ErrnoText();
  if (failure.empty() && renameat(directory, temporary.c_str(), directory, name.c_str()) != 0)
    failure = "cannot write " + shown + ": " + ErrnoText();
  if (failure.empty()) return;
  unlinkat(directory, temporary.c_str(), 0);
  throw Failure(1, failure);
}

bool FlushAt(int directory, const std::string& name, const std::string& shown, std::string& reason) {
  struct stat info;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    reason = "cannot examine " + shown + " to flush it to disk: " + ErrnoText();
    return false;
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return true;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor fd(openat(directory, name.c_str(), O_RDONLY | flags));
  if (!fd.valid() && errno == EACCES && S_ISREG(info.st_mode))
    fd = Descriptor(openat(directory, name.c_str(), O_WRONLY | flags));
  if (!fd.valid()) {
    // Gone since, or a link now: its folder's flush holds what is left of it.
    if (errno == ENOENT || errno == ELOOP) return true;
    if (errno == EACCES) return FlushFileSystemOf(directory, name, info, shown, reason);
    reason = "cannot open " + shown + " to flush it to disk: " + ErrnoText();
    return false;
  }
  // EINVAL: a file system that has nothing to flush for a directory.
  if (fsync(fd.get()) == 0 || (S_ISDIR(info.st_mode) && errno == EINVAL)) return true;
  reason = "cannot flush " + shown + " to disk: " + ErrnoText();
  return false;
}

bool RemoveTreeAt(int directory, const std::string& name, const std::string& shown, std::string& reason) {
  std::string failure;
  RemoveEntry(directory, name, shown, 0, failure);
  reason = failure;
  return failure.empty();
}

bool CopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
            const std::string& temporary, std::string& reason) {
  struct stat info;
  if (fstatat(fromDirectory, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    reason = ErrnoText();
    return false;
  }
  if (!CopyToNewName(fromDirectory, fromName, info, toDirectory, temporary)) {
    reason = errno == ENOTSUP ? "a file of its type cannot be copied" : ErrnoText();
    return false;
  }
  if (renameat(toDirectory, temporary.c_str(), toDirectory, toName.c_str()) != 0) {
    reason = ErrnoText();
    unlinkat(toDirectory, temporary.c_str(), 0);
    return false;
  }
  return true;
}

bool LinkOrCopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
                  const std::string& temporary, std::string& reason) {
  // Flags 0: a symbolic link gets a second name itself, its target untouched.
  if (linkat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), 0) == 0) return true;
  // EPERM and EMLINK: a file system without hard links, or a file with too many of them.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) {
    reason = ErrnoText();
    return false;
  }
  const std::string linking = ErrnoText();
  std::string copying;
  if (CopyAt(fromDirectory, fromName, toDirectory, toName, temporary, copying)) return true;
  reason = linking + ", and copying failed: " + copying;
  return false;
}

}  // namespace standin
