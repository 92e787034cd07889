#include "users_and_groups.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "descriptor.h"
#include "failure.h"
#include "files.h"
#include "text.h"

namespace standin {

namespace {

// The lookup's entry is read into a buffer that grows while the C library answers ERANGE: a group of
// a few thousand members takes more than the first size, and the C library's file reader needs the
// longest line before the one it looks for to fit. Past the last size the entry is refused.
constexpr size_t kFirstBufferBytes = 16 * 1024;
constexpr size_t kLargestBufferBytes = 16 * 1024 * 1024;

// Only a regular file (or a link to one, as the C library follows it too) may stand at `path`: the C
// library opens and reads it without a time limit, so a FIFO there would hold the command, and with
// it the package database, until a writer came, and a caught signal would not end the wait. A file
// that is not there is nothing to wait for: the lookup reads it as empty.
void EnsureRegularOrAbsent(const std::string& path, const std::string& step) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    throw Failure(1, step + ": cannot examine " + path + ": " + ErrnoText());
  }
  if (!S_ISREG(info.st_mode))
    throw Failure(1, step + ": " + path + " is " + FileKind(info.st_mode) + ", not a regular file");
}

// Whether a line of the file `path` starts with "name:" (after blanks, which the C library skips
// too). The C library reads a failed read of that file as its end, and skips a line it cannot use
// (a user id "12abc"), both as if the name were unknown: a name it does not find is looked for here,
// where a failed read fails. The file is opened without waiting (a FIFO swapped in after the check)
// and read only when it is a regular file.
bool ListedIn(const std::string& path, const std::string& name, const std::string& step) {
  // A name that no line can list (ListsName) needs no read.
  if (name.find_first_of(":\n") != std::string::npos) return false;
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw Failure(1, step + ": cannot open " + path + ": " + ErrnoText());
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) throw Failure(1, step + ": cannot examine " + path + ": " + ErrnoText());
  if (!S_ISREG(info.st_mode))
    throw Failure(1, step + ": " + path + " is " + FileKind(info.st_mode) + ", not a regular file");
  std::string text;
  const int error = ReadWhole(fd.get(), text);
  if (error != 0) throw Failure(1, step + ": cannot read " + path + ": " + ErrnoText(error));
  return ListsName(text, name);
}

// Looks `name` up with `lookup` (getpwnam_r, getgrnam_r) into `entry`, growing `buffer` as needed;
// `kind` ("user", "group") names what it looks up.
template <typename Entry>
bool LookUp(int (*lookup)(const char*, Entry*, char*, size_t, Entry**), const std::string& name, Entry& entry,
            std::vector<char>& buffer, const std::string& kind, const std::string& step) {
  for (buffer.resize(kFirstBufferBytes);; buffer.resize(buffer.size() * 2)) {
    Entry* found = nullptr;
    const int error = lookup(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error == 0) return found != nullptr;
    if (error != ERANGE) throw Failure(1, step + ": " + ErrnoText(error));
    if (buffer.size() >= kLargestBufferBytes)
      throw Failure(1, step + ": an entry of the system's " + kind + "s needs more than " +
                           std::to_string(kLargestBufferBytes / (1024 * 1024)) + " MiB");
  }
}

// The one way users and groups are found: a file that cannot be used is refused before the lookup, and
// a name the lookup does not find but the file lists is an entry the system cannot use.
template <typename Entry, typename Id, typename Lookup>
bool Find(Lookup lookup, Id Entry::*id, const std::string& kind, const std::string& file,
          const std::string& name, Id& found) {
  const std::string step = "cannot look up the " + kind + " " + name;
  EnsureRegularOrAbsent(file, step);
  Entry entry;
  std::vector<char> buffer;
  if (LookUp(lookup, name, entry, buffer, kind, step)) {
    found = entry.*id;
    return true;
  }
  if (ListedIn(file, name, step))
    throw Failure(1, "cannot use the " + kind + " " + name + ": " + file + " lists it, but the system's " +
                         kind + " lookup does not find it (a damaged entry?)");
  return false;
}

}  // namespace

bool ListsName(const std::string& text, const std::string& name) {
  // No name with ':' or a line end is a user or a group: "root:x" would match root's line.
  if (name.empty() || name.find_first_of(":\n") != std::string::npos) return false;
  const std::string start = name + ":";
  for (const std::string& line : SplitLines(text)) {
    const auto first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, start.size(), start) == 0) return true;
  }
  return false;
}

bool FindUser(const std::string& name, uid_t& uid) {
  return Find(getpwnam_r, &passwd::pw_uid, "user", "/etc/passwd", name, uid);
}

bool FindGroup(const std::string& name, gid_t& gid) {
  return Find(getgrnam_r, &group::gr_gid, "group", "/etc/group", name, gid);
}

}  // namespace standin
