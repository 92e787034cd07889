#pragma once

// Shared code of the stand-ins for the Solaris commands. One program plays every command; it
// finds its system root from where it is installed (<root>/usr/lib/oskel-standin), so it needs no
// environment, and it never touches a path outside that root.

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// A failure that ends the command: the text goes to standard error, the status is the exit status.
struct Failure : std::runtime_error {
  Failure(int exit_status, const std::string& message) : std::runtime_error(message), status(exit_status) {}
  int status;
};

using Args = std::vector<std::string>;

// The command entry points, given the arguments after the command name.
int PkginfoMain(const Args& args);
int PkgparamMain(const Args& args);
int PkgaddMain(const Args& args);
int PkgrmMain(const Args& args);
int PkgtransMain(const Args& args);
int SvcadmMain(const Args& args);
int UnameMain(const Args& args);
int ZonenameMain(const Args& args);
int ZoneadmMain(const Args& args);
int SmbiosMain(const Args& args);
int PstackMain(const Args& args);

// --- System root -------------------------------------------------------------------------------

// The physical path of the system root, without a trailing '/' ("" when installed at "/").
const std::string& SystemRoot();
// `absolute` ("/var/sadm/pkg") under the system root.
std::string RootPath(const std::string& absolute);

// The text of the error `error` (errno when not given), for messages.
std::string ErrnoText(int error);
std::string ErrnoText();

// --- Text --------------------------------------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> SplitWords(const std::string& text);
std::string Trim(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
// Whether `text` is 1 to `maxDigits` decimal digits and nothing else: a number that std::stol
// (maxDigits up to 18) or std::stoull (up to 19) converts without failing.
bool IsDecimal(const std::string& text, size_t maxDigits);

// key=value text in file order; blank lines and '#' comments skipped, the last value of a key wins
// on lookup. Values may be quoted with '"' as pkginfo files allow.
using KeyValues = std::vector<std::pair<std::string, std::string>>;
KeyValues ParseKeyValues(const std::string& text);
bool HasKey(const KeyValues& values, const std::string& key);
std::string Lookup(const KeyValues& values, const std::string& key, const std::string& fallback = "");
void SetValue(KeyValues& values, const std::string& key, const std::string& value);

// --- Files ---------------------------------------------------------------------------------------

// Paths given as they are, for what lies outside the system root (package sources, an admin file,
// /proc). The paths of the root itself are reached through beneath_root.h. Only ENOENT, and ENOTDIR
// where a parent is not a directory, mean that a path is not there: every other failure to look at a
// path fails the step that looked.

// Whether a failure to reach a path with errno `error` means that it is not there: ENOENT, or ENOTDIR,
// for a parent that is not a directory.
bool NotThere(int error);

// False when the file does not exist; other failures throw.
bool ReadFile(const std::string& path, std::string& content);
std::string ReadFileOrFail(const std::string& path);
// Writes all of `content` to `fd`, resuming after short writes and EINTR; false with errno set.
bool WriteAll(int fd, const std::string& content);
// lstat (stat when `follow`) of `path`: false when it is not there; any other failure throws Failure
// (status 1) naming the path.
bool Examine(const std::string& path, struct stat& info, bool follow = false);
// Whether `path` is there and may be read (access R_OK); failures other than "not there" or "not
// allowed" throw as Examine does.
bool IsReadable(const std::string& path);
// The names in the directory `path`, without "." and ".."; none when it is not there. Throws Failure
// (status 1) when it cannot be listed whole.
std::vector<std::string> ListDirectory(const std::string& path);
// Writes through a temporary file in the same directory and renames it into place.
void WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode);
// What a file of `mode` is, for messages: "a FIFO", "a directory", "a symbolic link", ...
const char* FileKind(mode_t mode);

// --- Paths -------------------------------------------------------------------------------------

// "a/./b//c/" -> "a/b/c"; keeps a leading '/'; ".." components are kept as they are.
std::string NormalizePath(const std::string& path);
// True when a '/'-separated path has a ".." component.
bool HasDotDot(const std::string& path);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Package instance names: a letter, then letters, digits, '+', '-' and '.' (at most 64).
bool IsValidPkgInst(const std::string& name);

// --- Host facts --------------------------------------------------------------------------------

// The settings file of the host-fact commands (uname, zonename, zoneadm, smbios); missing keys
// and a missing file give the defaults of a Solaris 11.4 global zone.
KeyValues HostSettings();
std::string HostValue(const KeyValues& settings, const std::string& key);

// --- Processes ---------------------------------------------------------------------------------

// Runs `argv` (argv[0] a full path) with exactly `environment`, standard output and error shared
// with this process, and `input` on standard input (or /dev/null when null). Returns the exit
// status, or 128 + the signal number. While an InterruptCatcher lives, a signal it catches is
// passed on to the program. With a time limit, a program still running after that many seconds
// is killed (SIGKILL) and `timedOut` set.
int RunProgram(const Args& argv, const Args& environment, const std::string* input,
               unsigned timeLimitSeconds = 0, bool* timedOut = nullptr);

// The functions below read /proc/<pid>/stat. A process that is not there has ended. One whose stat
// this process may not read (EACCES, EPERM: /proc mounted hidepid=1 hides the processes of other
// users) may run on: it is waited for as one that runs, but it never proves that it is the process a
// name gives, nor that a process lies within another. Under hidepid=2 such a process does not show at
// all: one that a signal may not be sent to (kill EPERM) counts as hidden in the same way. Any other
// failure to read a stat throws Failure (status 1).
// Whether `pid` is this process or one of the processes it was started under. A parent this process
// may not read ends the chain: false, unless `pid` came before it.
bool IsSelfOrAncestor(pid_t pid);
// When process `pid` started, in clock ticks after boot, or 0 when it is not running. With the id
// it names one process, where the id alone also names any later process that is given it. Throws for
// a process it may not read, which has no start to tell: the commands ask only for their own (always
// readable), and know another's from the name it gave itself (the lock file, a folder's name).
unsigned long long StartTimeOf(pid_t pid);
// Whether the process that started at `start` (as StartTimeOf tells) with the id `pid` may still run:
// one that has ended but is not reaped yet does not; one this process may not read does, since it
// cannot be told from one that runs. Whatever waits for it is bounded (LockWaitSeconds).
bool IsRunning(pid_t pid, unsigned long long start);
// The same, where only a process that /proc shows running with that start counts: one this process
// may not read does not.
bool IsSeenRunning(pid_t pid, unsigned long long start);
// The package database and the service list name their holders by their ids as /proc gives them: a
// process whose /proc is not that of its own pid namespace (`unshare -pf` without a /proc of its
// own) would name another process. Throws Failure (status 1) when /proc/self does not name this
// process.
void EnsureProcNamesThisProcess();

// One process, by its id and its start time (StartTimeOf); a pid of 0 names none.
struct ProcessName {
  pid_t pid = 0;
  unsigned long long start = 0;
};
// Whether `ancestor` runs, as IsSeenRunning tells, and is process `pid` or one of the processes `pid`
// was started under. A chain of parents that cannot be read up to `ancestor` does not prove it: a
// command that cannot see its way to the holder of a lock waits for the lock.
bool IsWithin(pid_t pid, const ProcessName& ancestor);

// --- Locks -------------------------------------------------------------------------------------

// A lock on a state file of the root (flock on `lockFile`, a path of the installed system such as
// "/var/sadm/install/.lockfile", created when missing), held until the object goes. Waiting is bounded by
// "wait=<seconds>" in <root>/etc/standins/locks.conf (60 when the file or the key is missing); then the
// command fails with status 1, naming `guarded`. An exclusive holder writes its process id and start time
// into the lock file (and clears them when it ends), so that the tools its package scripts run (its
// descendants) work inside its operation instead of waiting for it to end. Anything but a regular file at
// `path` fails the command.
class FileLock {
 public:
  enum Mode { kShared, kExclusive };
  FileLock(const std::string& lockFile, Mode mode, const std::string& guarded);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The process whose operation this command works in while it holds the lock exclusively: itself,
  // or the holder whose package script started it.
  const ProcessName& Operation() const { return operation_; }

 private:
  int fd_ = -1;
  bool holdsExclusive_ = false;
  ProcessName operation_;
};
// How long a command waits for a lock, or for anything else another operation holds ("wait=" in
// <root>/etc/standins/locks.conf, 60 seconds without it).
long LockWaitSeconds();
// How a wait for what another operation holds ended.
enum class WaitEnd { kReady, kTimedOut, kInterrupted };
// Asks `ready` until it answers true, `seconds` have passed, or a signal caught by the InterruptCatcher
// is pending (PendingInterrupt), pausing 1 ms at first and then twice as long each time, up to 20 ms.
WaitEnd WaitFor(long seconds, const std::function<bool()>& ready);

// --- Interruption ------------------------------------------------------------------------------

// While an object of this class lives, SIGHUP, SIGINT, SIGQUIT and SIGTERM no longer end the
// command at once: the first one is recorded and passed on to the program that RunProgram runs,
// so that the command can undo its changes and then end by that signal (EndBySignal). A broken
// output pipe (standard output or error) is recorded as SIGPIPE, whether it shows as that signal or
// is found by PendingInterrupt; it is not passed on. One object at a time.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The signal recorded by the InterruptCatcher, or 0; a broken output pipe is recorded here when
// no signal told of it.
int PendingInterrupt();
// Called between the steps that can still be undone: raises a failure when an interruption is
// pending, which Interrupted replaces once the changes have been undone, or `undone` is false when
// some could not be.
void StopIfInterrupted();
Failure Interrupted(int number, bool undone);
// Ends the process by `number` with its default action; a signal the command was started with
// ignored stays ignored, and the exit status is then 128 + `number`.
[[noreturn]] void EndBySignal(int number);

// RunProgram's part: the caught signals stay blocked (BlockInterrupts returns the mask before)
// from before fork until the parent has named its child, to which they are then passed on, and
// the child has given them back the action they had before the InterruptCatcher.
sigset_t BlockInterrupts();
void PassInterruptsTo(pid_t child);  // 0: to nobody
void RestoreInterruptActionsInChild();

}  // namespace standin
