#include <dirent.h>
#include <fcntl.h>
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

#include "beneath_root.h"
#include "standin.h"

namespace standin {

namespace {

// Where the build installs the program under the system root.
const char kSelfPath[] = "/usr/lib/oskel-standin";

}  // namespace

std::string ErrnoText(int error) { return std::strerror(error); }

std::string ErrnoText() { return ErrnoText(errno); }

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

bool NotThere(int error) { return error == ENOENT || error == ENOTDIR; }

bool Examine(const std::string& path, struct stat& info, bool follow) {
  if (!follow) return ExamineAt(AT_FDCWD, path, info, path);
  if (stat(path.c_str(), &info) == 0) return true;
  if (NotThere(errno)) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

bool IsReadable(const std::string& path) {
  if (access(path.c_str(), R_OK) == 0) return true;
  if (NotThere(errno) || errno == EACCES) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

std::vector<std::string> ListDirectory(const std::string& path) {
  const Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    const int error = errno;
    struct stat info;
    // ENOTDIR also tells of `path` itself when it is a file: only a missing parent means it is not there.
    if (error == ENOENT || (error == ENOTDIR && !Examine(path, info))) return {};
    throw Failure(1, "cannot list " + path + ": " + ErrnoText(error));
  }
  return ListDirectoryAt(folder.get(), path);
}

void WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  const Descriptor folder(open(DirName(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) throw Failure(1, "cannot create a temporary file for " + path + ": " + ErrnoText());
  WriteFileAtomicAt(folder.get(), BaseName(path), content, mode, path);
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
  if (!ReadRootFile("/etc/standins/host.conf", content)) return {};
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

// What /proc/<pid>/stat told of a process.
enum class StatRead {
  kRead,    // its fields follow
  kEnded,   // it has gone
  kHidden,  // this process may not read it, nor, under hidepid=2, see it (the processes of other users)
};

// Reads /proc/<pid>/stat into `fields`, those after the command, the first being the state (field 3).
// Lack of rights (EACCES, EPERM, or no entry for a process that a signal may not be sent to) says
// nothing of whether the process runs: kHidden, with the reason in `hiddenBy`. Any other failure to
// read it throws.
StatRead ReadProcessStat(pid_t pid, std::vector<std::string>& fields, int& hiddenBy) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    hiddenBy = errno;
    // /proc mounted hidepid=2 shows no process of another user at all: one that a signal may not be
    // sent to is there all the same.
    if (errno == ENOENT && kill(pid, 0) != 0 && errno == EPERM) {
      hiddenBy = EPERM;
      return StatRead::kHidden;
    }
    if (hiddenBy == ENOENT || hiddenBy == ESRCH) return StatRead::kEnded;
    if (hiddenBy == EACCES || hiddenBy == EPERM) return StatRead::kHidden;
    throw Failure(1, "cannot open " + path + ": " + ErrnoText(hiddenBy));
  }
  // One read: the kernel makes the line whole at once, and it is far shorter than this.
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  const int error = errno;
  close(fd);
  if (got < 0) {
    hiddenBy = error;
    // ESRCH: it ended between the open and the read.
    if (error == ESRCH) return StatRead::kEnded;
    if (error == EACCES || error == EPERM) return StatRead::kHidden;
    throw Failure(1, "cannot read " + path + ": " + std::strerror(error));
  }
  const std::string stat(buffer, static_cast<size_t>(got));
  // "<pid> (<command>) <state> <ppid> ...": the command may hold blanks and parentheses.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return StatRead::kEnded;
  fields = SplitWords(stat.substr(close + 1));
  return fields.empty() ? StatRead::kEnded : StatRead::kRead;
}

// Field `number` (1-based, as proc(5) counts) of what ReadProcessStat read, as a number, or 0.
unsigned long long StatNumber(const std::vector<std::string>& fields, size_t number) {
  if (fields.size() <= number - 3) return 0;
  const std::string& field = fields[number - 3];
  if (!IsDecimal(field, 19)) return 0;
  return std::stoull(field);
}

// The parent of `pid` as /proc tells it, or 0: also for a process this one may not read, whose parents
// then cannot be told.
pid_t ParentOf(pid_t pid) {
  std::vector<std::string> fields;
  int hiddenBy = 0;
  return ReadProcessStat(pid, fields, hiddenBy) == StatRead::kRead ? static_cast<pid_t>(StatNumber(fields, 4))
                                                                   : 0;
}

// Whether `ancestor` is `pid` or one of the processes `pid` was started under, as /proc tells now. A
// parent it may not read ends the chain: what lies beyond it cannot be proven.
bool DescendsFrom(pid_t pid, pid_t ancestor) {
  if (ancestor <= 0) return false;
  // Bounded: a chain of parents read while processes come and go need not end at init.
  pid_t current = pid;
  for (int depth = 0; current > 0 && depth < 1024; ++depth, current = ParentOf(current))
    if (current == ancestor) return true;
  return false;
}

// Whether /proc shows the process that started at `start` with the id `pid` running, shows it ended
// (gone, a zombie, or another process given its id), or does not show it to this process.
enum class Presence { kRuns, kEnded, kUnseen };

Presence PresenceOf(pid_t pid, unsigned long long start) {
  if (pid <= 0 || start == 0) return Presence::kEnded;
  std::vector<std::string> fields;
  int hiddenBy = 0;
  switch (ReadProcessStat(pid, fields, hiddenBy)) {
    case StatRead::kEnded:
      return Presence::kEnded;
    case StatRead::kHidden:
      return Presence::kUnseen;
    case StatRead::kRead:
      break;
  }
  // Z: ended, its parent has not reaped it yet; X: being reaped.
  if (fields[0] == "Z" || fields[0] == "X") return Presence::kEnded;
  return StatNumber(fields, 22) == start ? Presence::kRuns : Presence::kEnded;
}

}  // namespace

bool IsSelfOrAncestor(pid_t pid) { return DescendsFrom(getpid(), pid); }

unsigned long long StartTimeOf(pid_t pid) {
  if (pid <= 0) return 0;
  std::vector<std::string> fields;
  int hiddenBy = 0;
  switch (ReadProcessStat(pid, fields, hiddenBy)) {
    case StatRead::kEnded:
      return 0;
    case StatRead::kHidden:
      // 0 would say that it has ended.
      throw Failure(1, "cannot read /proc/" + std::to_string(pid) + "/stat: " + std::strerror(hiddenBy));
    case StatRead::kRead:
      break;
  }
  return StatNumber(fields, 22);
}

bool IsWithin(pid_t pid, const ProcessName& ancestor) {
  return DescendsFrom(pid, ancestor.pid) && IsSeenRunning(ancestor.pid, ancestor.start);
}

void EnsureProcNamesThisProcess() {
  char self[32];
  const ssize_t length = readlink("/proc/self", self, sizeof self - 1);
  if (length < 0) throw Failure(1, std::string("cannot read /proc/self: ") + ErrnoText());
  const std::string named(self, static_cast<size_t>(length));
  if (named != std::to_string(getpid()))
    throw Failure(1, "/proc/self names process " + named + ", not this one (" + std::to_string(getpid()) +
                         "): this process namespace has no /proc of its own, and the locks of the package "
                         "database and of the service list name their holders by their ids there");
}

bool IsRunning(pid_t pid, unsigned long long start) { return PresenceOf(pid, start) != Presence::kEnded; }

bool IsSeenRunning(pid_t pid, unsigned long long start) { return PresenceOf(pid, start) == Presence::kRuns; }

}  // namespace standin
