#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "text.h"

namespace standin {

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
