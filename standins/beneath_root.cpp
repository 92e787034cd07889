#include "beneath_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "failure.h"
#include "operations_at.h"
#include "paths.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

// As many links as the kernel follows in one lookup.
const int kMostLinks = 40;

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// What stands at a name of the directory a walk stands in, opened itself (O_PATH, a link not
// followed), and its status.
struct Opened {
  Descriptor fd;
  struct stat info;
  std::string shown;
};

// The target of the link `link`.
std::string LinkTarget(const Opened& link) {
  std::string target(static_cast<size_t>(link.info.st_size) + 1, '\0');
  const ssize_t length = readlinkat(link.fd.get(), "", &target[0], target.size());
  if (length < 0) throw Failure(1, "cannot read the link " + link.shown + ": " + ErrnoText());
  // Longer than when it was examined: it was replaced meanwhile.
  if (static_cast<size_t>(length) >= target.size())
    throw Failure(1, "cannot read the link " + link.shown + ": it changed while it was read");
  target.resize(static_cast<size_t>(length));
  return target;
}

// A walk from the root down through directories, each held open, links followed within the root.
class Walk {
 public:
  explicit Walk(const std::string& path) : path_(path) {}

  // The directory reached last (the root before any).
  int Current() const { return held_.empty() ? RootDirectory() : held_.back().get(); }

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
      Opened opened;
      if (!Open(name, opened)) {
        if (!make) return false;
        if (mkdirat(Current(), name.c_str(), 0755) != 0 && errno != EEXIST)
          throw Failure(1, "cannot create directory " + opened.shown + ": " + ErrnoText());
        if (!Open(name, opened)) return false;
      }
      if (S_ISDIR(opened.info.st_mode)) {
        route_.push_back({opened.info.st_dev, opened.info.st_ino, name});
        held_.push_back(std::move(opened.fd));
        here_ = Joined(here_, name);
        continue;
      }
      if (!S_ISLNK(opened.info.st_mode)) {
        if (make) throw Failure(1, opened.shown + " exists and is not a directory");
        return false;
      }
      const std::vector<std::string> more = Follow(opened);
      pending.insert(pending.begin(), more.begin(), more.end());
    }
    return true;
  }

  // Follows the links that stand at `last`, a name of the directory the walk stands in, until what
  // stands there is none; `last` is then the name of what was reached in the directory the walk ends
  // in ("." for that directory itself). False when a directory on the way is not there.
  bool ThroughLinksAt(std::string& last) {
    for (;;) {
      if (last == "..") {
        Up();
        last = ".";
      }
      Opened link;
      if (last == "." || !Open(last, link) || !S_ISLNK(link.info.st_mode)) return true;
      std::vector<std::string> target = Follow(link);
      last = target.empty() ? "." : target.back();
      if (!target.empty()) target.pop_back();
      if (!Through(target, false)) return false;
    }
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
  // Opens `name` of the directory the walk stands in itself, a link not followed, and examines it. False
  // when nothing is there; throws Failure when it cannot be opened or examined.
  bool Open(const std::string& name, Opened& opened) const {
    opened.shown = RootPath(Joined(here_, name));
    opened.fd = Descriptor(openat(Current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.fd.valid()) {
      if (errno == ENOENT) return false;
      throw Failure(1, "cannot open " + opened.shown + ": " + ErrnoText());
    }
    if (fstat(opened.fd.get(), &opened.info) != 0)
      throw Failure(1, "cannot examine " + opened.shown + ": " + ErrnoText());
    return true;
  }

  // The parts of the target of `link`, to be walked from where the walk stands: an absolute target
  // first takes the walk back to the root. Throws Failure when it leads out of the root or the chain of
  // links is too long.
  std::vector<std::string> Follow(const Opened& link) {
    if (++links_ > kMostLinks)
      throw Failure(1, "cannot reach " + RootPath(path_) + ": " + std::strerror(ELOOP));
    std::string target = LinkTarget(link);
    // The kernel reads an empty target as a path that is not there, as this empty name is.
    if (target.empty()) return {"", ""};
    if (target[0] == '/') {
      const std::string& root = SystemRoot();
      if (!root.empty()) {
        if (target != root && !StartsWith(target, root + "/"))
          throw Failure(1, link.shown + " is a link to " + target + ", which leads out of the system root");
        target = target.substr(root.size());
      }
      held_.clear();
      route_.clear();
      here_ = "/";
    }
    return PathComponents(target);
  }

  const std::string path_;
  std::vector<Descriptor> held_;
  std::vector<RouteStep> route_;
  // Where the walk stands, as an installed path ("/" at the root).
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
  std::vector<std::string> parts = PathComponents(path);
  Walk walk(path);
  std::string last = parts.empty() ? "." : parts.back();
  if (!parts.empty()) parts.pop_back();
  if (!walk.Through(parts, false) || (followLast && !walk.ThroughLinksAt(last))) return false;
  place.path = path;
  place.shown = RootPath(path);
  place.name = last;
  place.route = walk.TakeRoute();
  place.directory = walk.TakeCurrent();
  return true;
}

}  // namespace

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
  if (!walk.Through(PathComponents(path), true))
    throw Failure(1, "cannot create directory " + RootPath(path) + ": " + std::strerror(ENOENT));
  return walk.TakeCurrent();
}

bool ReadRootFile(const std::string& path, std::string& content) {
  Place place;
  if (!Locate(path, true, place)) return false;
  if (place.name == ".") throw Failure(1, place.shown + " is a directory, not a regular file");
  return ReadFileAt(place.directory.get(), place.name, content, place.shown);
}

}  // namespace standin
