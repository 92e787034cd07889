#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "standin.h"

namespace standin {

namespace {

// Where the build installs the program under the system root.
const char kSelfPath[] = "/usr/lib/oskel-standin";

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

const std::string& SystemRoot() {
  static const std::string root = [] {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) throw Failure(1, std::string("cannot find its own program file: ") + ErrnoText());
    std::string self(buffer, static_cast<size_t>(length));
    if (!EndsWith(self, kSelfPath))
      throw Failure(1, "program file " + self + " is not installed as <root>" + kSelfPath);
    return self.substr(0, self.size() - std::strlen(kSelfPath));
  }();
  return root;
}

std::string RootPath(const std::string& absolute) { return SystemRoot() + absolute; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsDecimal(const std::string& text, size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

KeyValues ParseKeyValues(const std::string& text) {
  KeyValues values;
  for (const auto& raw : SplitLines(text)) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    auto equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    values.emplace_back(Trim(line.substr(0, equals)), value);
  }
  return values;
}

bool HasKey(const KeyValues& values, const std::string& key) {
  for (const auto& entry : values)
    if (entry.first == key) return true;
  return false;
}

std::string Lookup(const KeyValues& values, const std::string& key, const std::string& fallback) {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (it->first == key) return it->second;
  return fallback;
}

void SetValue(KeyValues& values, const std::string& key, const std::string& value) {
  for (auto& entry : values)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  values.emplace_back(key, value);
}

bool ReadFile(const std::string& path, std::string& content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw Failure(1, "cannot open " + path + ": " + ErrnoText());
  }
  content.clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::string reason = ErrnoText();
      close(fd);
      throw Failure(1, "cannot read " + path + ": " + reason);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

std::string ReadFileOrFail(const std::string& path) {
  std::string content;
  if (!ReadFile(path, content)) throw Failure(1, "cannot open " + path + ": No such file or directory");
  return content;
}

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool Examine(const std::string& path, struct stat& info, bool follow) {
  if ((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

bool IsReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

std::vector<std::string> ListDirectory(const std::string& path) {
  DIR* handle = opendir(path.c_str());
  if (handle == nullptr) {
    const int error = errno;
    struct stat info;
    // ENOTDIR also tells of `path` itself when it is a file: only a missing parent means it is not there.
    if (error == ENOENT || (error == ENOTDIR && !Examine(path, info))) return {};
    throw Failure(1, "cannot list " + path + ": " + std::strerror(error));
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
  if (error != 0) throw Failure(1, "cannot list " + path + ": " + std::strerror(error));
  return names;
}

void WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  // A new file of a name nobody can guess (mkstemp creates it with O_EXCL, mode 0600), so that
  // nothing planted beside the target, a link in particular, is opened or truncated.
  std::string temporary = path + ".tmpXXXXXX";
  int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) throw Failure(1, "cannot create a temporary file for " + path + ": " + ErrnoText());
  std::string failure;
  if (!WriteAll(fd, content))
    failure = "cannot write " + temporary + ": " + ErrnoText();
  else if (fchmod(fd, mode) != 0)
    failure = "cannot set the mode of " + temporary + ": " + ErrnoText();
  if (close(fd) != 0 && failure.empty()) failure = "cannot write " + temporary + ": " + ErrnoText();
  if (failure.empty() && rename(temporary.c_str(), path.c_str()) != 0)
    failure = "cannot write " + path + ": " + ErrnoText();
  if (failure.empty()) return;
  unlink(temporary.c_str());
  throw Failure(1, failure);
}

namespace {

// Flushes the file system that holds `path` (described by `info`), through the nearest folder above it
// on that file system that can be opened: for a path that cannot be opened itself.
bool FlushFileSystemOf(const std::string& path, const struct stat& info, std::string& reason) {
  for (std::string folder = DirName(path);; folder = DirName(folder)) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat there;
    if (fd >= 0 && fstat(fd, &there) == 0 && there.st_dev == info.st_dev) {
      const bool flushed = syncfs(fd) == 0;
      if (!flushed) reason = "cannot flush the file system of " + path + " to disk: " + ErrnoText();
      close(fd);
      return flushed;
    }
    if (fd >= 0) close(fd);
    if (folder == "/" || folder == ".") break;
  }
  reason = "cannot open " + path +
           ", nor a folder above it on its file system, to flush it to disk: " + std::strerror(EACCES);
  return false;
}

}  // namespace

bool FlushToDisk(const std::string& path, std::string& reason) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    reason = "cannot examine " + path + " to flush it to disk: " + ErrnoText();
    return false;
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return true;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES && S_ISREG(info.st_mode)) fd = open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) {
    // Gone since, or a link now: its folder's flush holds what is left of it.
    if (errno == ENOENT || errno == ELOOP) return true;
    if (errno == EACCES) return FlushFileSystemOf(path, info, reason);
    reason = "cannot open " + path + " to flush it to disk: " + ErrnoText();
    return false;
  }
  // EINVAL: a file system that has nothing to flush for a directory.
  const bool flushed = fsync(fd) == 0 || (S_ISDIR(info.st_mode) && errno == EINVAL);
  if (!flushed) reason = "cannot flush " + path + " to disk: " + ErrnoText();
  close(fd);
  return flushed;
}

void MakeDirs(const std::string& path) {
  const std::string& root = SystemRoot();
  if (path.compare(0, root.size(), root) != 0) throw Failure(1, path + " is outside the system root");
  std::string current = root;
  std::string rest = NormalizePath(path.substr(root.size()));
  std::string::size_type start = 0;
  while (start < rest.size()) {
    auto end = rest.find('/', start + 1);
    if (end == std::string::npos) end = rest.size();
    current += rest.substr(start, end - start);
    if (mkdir(current.c_str(), 0755) != 0 && errno != EEXIST)
      throw Failure(1, "cannot create directory " + current + ": " + ErrnoText());
    start = end;
  }
}

namespace {

// nftw takes a plain function: the first failure of the walk under way is kept here.
thread_local std::string* removalFailure = nullptr;

}  // namespace

bool RemoveTree(const std::string& path, std::string& reason) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    reason = "cannot examine " + path + ": " + ErrnoText();
    return false;
  }
  std::string failure;
  removalFailure = &failure;
  const int walked = nftw(
      path.c_str(),
      [](const char* entry, const struct stat*, int type, struct FTW*) {
        // FTW_DNR: a directory it could not list, which then cannot be removed either.
        const bool directory = type == FTW_DP || type == FTW_DNR;
        const bool removed = (directory ? rmdir(entry) : unlink(entry)) == 0 || errno == ENOENT;
        if (!removed && removalFailure->empty())
          *removalFailure = std::string("cannot remove ") + entry + ": " + ErrnoText();
        return 0;
      },
      32, FTW_DEPTH | FTW_PHYS);
  removalFailure = nullptr;
  if (walked != 0 && failure.empty()) failure = "cannot walk " + path + ": " + ErrnoText();
  reason = failure;
  return failure.empty();
}

namespace {

// Copies the regular file open as `source` (described by `info`) into the new file `fd`: content,
// then owner (as root: a chown clears set-id bits, so it goes before the mode), mode and times.
bool CopyRegularFile(int source, const struct stat& info, int fd) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!WriteAll(fd, std::string(buffer, static_cast<size_t>(got)))) return false;
  }
  if (geteuid() == 0 && fchown(fd, info.st_uid, info.st_gid) != 0) return false;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // On disk before it is renamed into place: a copy may become the only one.
  return fchmod(fd, info.st_mode & 07777) == 0 && futimens(fd, times) == 0 && fsync(fd) == 0;
}

// Makes the copy of `from` under the new name `temporary` in `directory` (a descriptor, or AT_FDCWD):
// a mkstemp template ending in "XXXXXX" (then a path, with AT_FDCWD) unless `named`, when it is the
// name itself. False with errno set.
bool CopyToNewName(const std::string& from, const struct stat& info, int directory, std::string& temporary,
                   bool named) {
  const auto undo = [&] {
    const int error = errno;
    unlinkat(directory, temporary.c_str(), 0);
    errno = error;
    return false;
  };
  if (S_ISREG(info.st_mode)) {
    int source = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return false;
    int fd = named ? openat(directory, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                   : mkostemp(&temporary[0], O_CLOEXEC);
    bool copied = fd >= 0 && CopyRegularFile(source, info, fd);
    int error = errno;
    if (fd >= 0 && close(fd) != 0 && copied) {
      copied = false;
      error = errno;
    }
    close(source);
    errno = error;
    if (!copied && fd >= 0) return undo();
    return copied;
  }
  // Links and FIFOs are made under a name of this process's own; neither call replaces a path
  // that is there.
  if (!named) temporary.replace(temporary.size() - 6, 6, std::to_string(getpid()));
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = readlink(from.c_str(), &target[0], target.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) >= target.size()) {
      errno = EAGAIN;  // the link changed while it was read
      return false;
    }
    target.resize(static_cast<size_t>(length));
    if (symlinkat(target.c_str(), directory, temporary.c_str()) != 0) return false;
    // A link's own times too: the copy stands for the link as it was.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    (void)utimensat(directory, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
  } else if (S_ISFIFO(info.st_mode)) {
    if (mkfifoat(directory, temporary.c_str(), info.st_mode & 07777) != 0) return false;
    if (fchmodat(directory, temporary.c_str(), info.st_mode & 07777, 0) != 0) return undo();
  } else {
    errno = ENOTSUP;
    return false;
  }
  if (geteuid() == 0 &&
      fchownat(directory, temporary.c_str(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
    return undo();
  return true;
}

}  // namespace

bool CopyPath(const std::string& from, int toDirectory, const std::string& toName, std::string& reason,
              const std::string& temporaryName) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) {
    reason = ErrnoText();
    return false;
  }
  const bool named = !temporaryName.empty();
  // A random name is a mkstemp template, and so a path: then `toName` is one too (AT_FDCWD).
  std::string temporary = named ? temporaryName : toName + ".tmpXXXXXX";
  if (!named && toDirectory != AT_FDCWD) {
    reason = "a copy under a random name needs the target as a path";
    return false;
  }
  if (!CopyToNewName(from, info, toDirectory, temporary, named)) {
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

bool LinkOrCopy(const std::string& from, const std::string& to, std::string& reason) {
  // Flags 0: a symbolic link gets a second name itself, its target untouched.
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
  // EPERM and EMLINK: a file system without hard links, or a file with too many of them.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) {
    reason = ErrnoText();
    return false;
  }
  const std::string linking = ErrnoText();
  std::string copying;
  if (CopyPath(from, to, copying)) return true;
  reason = linking + ", and copying failed: " + copying;
  return false;
}

const char* FileKind(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "of an unknown kind";
}

std::string NormalizePath(const std::string& path) {
  std::string result = !path.empty() && path[0] == '/' ? "/" : "";
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!result.empty() && result.back() != '/') result += '/';
      result += part;
    }
    start = end + 1;
  }
  return result;
}

bool HasDotDot(const std::string& path) {
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string DirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsValidPkgInst(const std::string& name) {
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

KeyValues HostSettings() {
  std::string content;
  if (!ReadFile(RootPath("/etc/standins/host.conf"), content)) return {};
  return ParseKeyValues(content);
}

std::string HostValue(const KeyValues& settings, const std::string& key) {
  if (HasKey(settings, key)) return Lookup(settings, key);
  if (key == "nodename") {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
  }
  static const std::pair<const char*, const char*> defaults[] = {
      {"sysname", "SunOS"},
      {"release", "5.11"},
      {"version", "11.4.0.15.0"},
      {"machine", "i86pc"},
      {"processor", "i386"},
      {"platform", "i86pc"},
      {"zonename", "global"},
      {"zoneuuid", ""},
      {"manufacturer", "Oskel stand-in"},
      {"product", "Virtual machine"},
      {"uuid", "5c1e8a2f-3b7d-4e09-a6c4-19d2f0b7e835"},
  };
  for (const auto& entry : defaults)
    if (key == entry.first) return entry.second;
  return "";
}

int RunProgram(const Args& argv, const Args& environment, const std::string* input, unsigned timeLimitSeconds,
               bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  // The child writes to the same descriptors: what this process printed must come first.
  std::cout.flush();
  std::cerr.flush();
  int pipeFds[2] = {-1, -1};
  if (input != nullptr && pipe(pipeFds) != 0) throw Failure(1, "cannot create a pipe: " + ErrnoText());
  sigset_t previousMask = BlockInterrupts();
  pid_t child = fork();
  if (child < 0) {
    std::string reason = ErrnoText();
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (input != nullptr) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    throw Failure(1, "cannot start " + argv[0] + ": " + reason);
  }
  if (child == 0) {
    RestoreInterruptActionsInChild();
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    int in = input != nullptr ? pipeFds[0] : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    if (input != nullptr) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    std::vector<char*> args, env;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), env.data());
    std::string message = "cannot run " + argv[0] + ": " + ErrnoText() + "\n";
    (void)!write(2, message.data(), message.size());
    _exit(127);
  }
  PassInterruptsTo(child);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  // A program that stops reading early has what it wanted; any other failure to pass it all of its
  // input fails the run once the program has ended.
  std::string inputFailure;
  if (input != nullptr) {
    close(pipeFds[0]);
    // A script that stops reading early must not kill us with SIGPIPE.
    auto previous = signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < input->size()) {
      ssize_t put = write(pipeFds[1], input->data() + done, input->size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno != EPIPE)
        inputFailure = "cannot pass its input to " + argv[0] + ": " + ErrnoText();
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    if (close(pipeFds[1]) != 0 && errno != EPIPE && inputFailure.empty())
      inputFailure = "cannot pass its input to " + argv[0] + ": " + ErrnoText();
    signal(SIGPIPE, previous);
  }
  // The child is reaped only once no signal can be passed on to it any more, so that its process id
  // cannot have gone to another process by then.
  // With a time limit the child is looked at every 20 ms until it ends or is killed. Without one its
  // end is awaited in poll first, where a caught signal is handled (and passed on) at once in every
  // build: ThreadSanitizer holds a handler back while its thread is in waitid.
  const int watched = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  bool killed = false;
  siginfo_t ended{};
  for (;;) {
    const bool limited = timeLimitSeconds > 0 && !killed;
    if (!limited && watched != -1) {
      pollfd exited{watched, POLLIN, 0};
      while (poll(&exited, 1, -1) == -1 && errno == EINTR) {
      }
    }
    const int flags = WEXITED | WNOWAIT | (limited ? WNOHANG : 0);
    ended.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(child), &ended, flags) == 0) {
      if (ended.si_pid != 0) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child, SIGKILL);
        killed = true;
        if (timedOut != nullptr) *timedOut = true;
      } else {
        usleep(20000);
      }
    } else if (errno != EINTR) {
      std::string reason = ErrnoText();
      PassInterruptsTo(0);
      if (watched != -1) close(watched);
      throw Failure(1, "cannot wait for " + argv[0] + ": " + reason);
    }
  }
  if (watched != -1) close(watched);
  PassInterruptsTo(0);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw Failure(1, "cannot wait for " + argv[0] + ": " + ErrnoText());
  if (!inputFailure.empty()) throw Failure(1, inputFailure);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

namespace {

// The fields of /proc/<pid>/stat after the command, the first being the state (field 3); false when
// the process has gone. Any other failure to read it throws.
bool ReadProcessStat(pid_t pid, std::vector<std::string>& fields) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ESRCH) return false;
    throw Failure(1, "cannot open " + path + ": " + ErrnoText());
  }
  // One read: the kernel makes the line whole at once, and it is far shorter than this.
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  const int error = errno;
  close(fd);
  if (got < 0) {
    // ESRCH: it ended between the open and the read.
    if (error == ESRCH) return false;
    throw Failure(1, "cannot read " + path + ": " + std::strerror(error));
  }
  const std::string stat(buffer, static_cast<size_t>(got));
  // "<pid> (<command>) <state> <ppid> ...": the command may hold blanks and parentheses.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return false;
  fields = SplitWords(stat.substr(close + 1));
  return true;
}

// Field `number` (1-based, as proc(5) counts) of what ReadProcessStat read, as a number, or 0.
unsigned long long StatNumber(const std::vector<std::string>& fields, size_t number) {
  if (fields.size() <= number - 3) return 0;
  const std::string& field = fields[number - 3];
  if (!IsDecimal(field, 19)) return 0;
  return std::stoull(field);
}

// The same of /proc/<pid>/stat.
unsigned long long ProcessStatNumber(pid_t pid, size_t number) {
  std::vector<std::string> fields;
  return ReadProcessStat(pid, fields) ? StatNumber(fields, number) : 0;
}

// The parent of `pid` as /proc tells it, or 0.
pid_t ParentOf(pid_t pid) { return static_cast<pid_t>(ProcessStatNumber(pid, 4)); }

// Whether `ancestor` is `pid` or one of the processes `pid` was started under, as /proc tells now.
bool DescendsFrom(pid_t pid, pid_t ancestor) {
  if (ancestor <= 0) return false;
  // Bounded: a chain of parents read while processes come and go need not end at init.
  pid_t current = pid;
  for (int depth = 0; current > 0 && depth < 1024; ++depth, current = ParentOf(current))
    if (current == ancestor) return true;
  return false;
}

}  // namespace

bool IsSelfOrAncestor(pid_t pid) { return DescendsFrom(getpid(), pid); }

unsigned long long StartTimeOf(pid_t pid) { return pid > 0 ? ProcessStatNumber(pid, 22) : 0; }

bool IsWithin(pid_t pid, const ProcessName& ancestor) {
  return DescendsFrom(pid, ancestor.pid) && IsRunning(ancestor.pid, ancestor.start);
}

void EnsureProcNamesThisProcess() {
  char self[32];
  const ssize_t length = readlink("/proc/self", self, sizeof self - 1);
  if (length < 0) throw Failure(1, std::string("cannot read /proc/self: ") + ErrnoText());
  const std::string named(self, static_cast<size_t>(length));
  if (named != std::to_string(getpid()))
    throw Failure(1, "/proc/self names process " + named + ", not this one (" + std::to_string(getpid()) +
                         "): this process namespace has no /proc of its own, and the package database "
                         "names the processes that work in it by their ids there");
}

bool IsRunning(pid_t pid, unsigned long long start) {
  std::vector<std::string> fields;
  if (pid <= 0 || start == 0 || !ReadProcessStat(pid, fields) || fields.empty()) return false;
  // Z: ended, its parent has not reaped it yet; X: being reaped.
  if (fields[0] == "Z" || fields[0] == "X") return false;
  return StatNumber(fields, 22) == start;
}

}  // namespace standin
