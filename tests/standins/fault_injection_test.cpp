// Each system call of a package operation failed in turn (strace's fault injection), with the errors a
// failing disk gives: whichever call fails, pkgadd or pkgrm ends with status 0 and the new state whole,
// or with an error on standard error and, once the next operation has run, the old state whole; and
// the commands that follow work as before. Every run must fail the very call it was told to fail: the
// runs of a scenario make the same calls, in the same order, up to the one that fails.
//
// Each scenario is one test per group of calls, so that each test stays well inside its time limit.
// The calls that examine a path, list a directory or read /proc, whose failure must never read as
// "not there", fail at every point; the other calls are sampled: 1092 runs, 87 seconds on two idle
// cores (taskset -c 0,1, ctest -j2), of which the fresh install takes 267 runs, the update 359, the
// removal 213 and the undo 253; fewer in a sanitizer build. OSKEL_FAULT_SWEEP=1 fails every call of
// every kind with every error: 4514 runs, each scenario's five tests in one process six minutes at
// most, the four side by side on idle cores, longer than CTest gives a test; run the test program
// itself for it (tests/standins/test_standins --gtest_filter='FaultInjection*').

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// A command that has not ended by then hangs, and is killed.
const int kRunSeconds = kSanitizerBuild ? 60 : 20;

// The calls of a scenario are failed in groups, one test each: what examines a path, what opens and
// reads (directories, files and /proc), what writes and flushes, what names and removes, and what
// gives modes, owners and times.
enum class Group { kExamining, kOpeningAndReading, kWriting, kNaming, kModesAndOwners };

std::string NameOf(Group group) {
  switch (group) {
    case Group::kExamining:
      return "Examining";
    case Group::kOpeningAndReading:
      return "OpeningAndReading";
    case Group::kWriting:
      return "Writing";
    case Group::kNaming:
      return "Naming";
    case Group::kModesAndOwners:
      return "ModesAndOwners";
  }
  return "";
}

// A system call, as strace names it, with its group and the errors it fails with: EIO every one,
// ENOSPC those that take room, EPERM those that a file's flags or a policy can refuse.
struct Call {
  std::string name;
  Group group;
  std::vector<std::string> errors;
};

// The calls as glibc issues them on Linux: lstat, stat and fstat show as newfstatat (or statx), open
// and opendir as openat, readdir as getdents64, realpath as readlink and newfstatat, rmdir as rmdir or
// unlinkat, access as faccessat or faccessat2, futimens as utimensat. Each is listed with its older
// and its newer forms, those that take a directory descriptor (*at, openat2, fchmodat2, statx), so
// that the test keeps up when the stand-ins come to use them: a name they do not use counts no calls
// and costs nothing.
const std::vector<Call>& Calls() {
  const std::vector<std::string> io = {"EIO"}, room = {"EIO", "ENOSPC"}, refused = {"EIO", "EPERM"},
                                 all = {"EIO", "ENOSPC", "EPERM"};
  const Group examining = Group::kExamining, reading = Group::kOpeningAndReading, writing = Group::kWriting,
              naming = Group::kNaming, modes = Group::kModesAndOwners;
  static const std::vector<Call> calls = {
      {"newfstatat", examining, io}, {"statx", examining, io},      {"fstat", examining, io},
      {"lstat", examining, io},      {"stat", examining, io},       {"readlink", examining, io},
      {"readlinkat", examining, io}, {"access", examining, io},     {"faccessat", examining, io},
      {"faccessat2", examining, io}, {"getdents64", reading, io},   {"openat", reading, all},
      {"open", reading, all},        {"openat2", reading, all},     {"read", reading, io},
      {"pread64", reading, io},      {"write", writing, room},      {"writev", writing, room},
      {"pwrite64", writing, room},   {"fsync", writing, room},      {"fdatasync", writing, room},
      {"syncfs", writing, io},       {"ftruncate", writing, room},  {"copy_file_range", writing, room},
      {"sendfile", writing, room},   {"rename", naming, all},       {"renameat", naming, all},
      {"renameat2", naming, all},    {"link", naming, all},         {"linkat", naming, all},
      {"unlink", naming, refused},   {"unlinkat", naming, refused}, {"rmdir", naming, refused},
      {"mkdir", naming, room},       {"mkdirat", naming, room},     {"mknod", naming, room},
      {"mknodat", naming, room},     {"symlink", naming, room},     {"symlinkat", naming, room},
      {"chmod", modes, refused},     {"fchmod", modes, refused},    {"fchmodat", modes, refused},
      {"fchmodat2", modes, refused}, {"chown", modes, refused},     {"lchown", modes, refused},
      {"fchown", modes, refused},    {"fchownat", modes, refused},  {"utimensat", modes, refused},
  };
  return calls;
}

bool IsFlush(const std::string& call) { return call == "fsync" || call == "fdatasync" || call == "syncfs"; }

bool Sweeping() {
  const char* sweep = std::getenv("OSKEL_FAULT_SWEEP");
  return sweep != nullptr && std::string(sweep) == "1";
}

// A call of a trace that may fail: the number strace counts for it among the calls of its kind, and
// its line.
struct Counted {
  int number;
  std::string line;
};

// The arguments of a traced call's line, split at the commas between them (not at those within a
// quoted string, a descriptor's <path> or a {structure}).
std::vector<std::string> Arguments(const std::string& line) {
  std::vector<std::string> arguments;
  const size_t open = line.find('(');
  if (open == std::string::npos) return arguments;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (size_t at = open + 1; at < line.size(); ++at) {
    const char c = line[at];
    if (quoted) {
      current += c;
      if (c == '\\' && at + 1 < line.size()) current += line[++at];
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '<' || c == '{' || c == '[') ++depth;
    if ((c == '>' || c == '}' || c == ']') && depth > 0) --depth;
    if (depth == 0 && (c == ',' || c == ')')) {
      arguments.push_back(current);
      current.clear();
      if (c == ')') break;
      if (at + 1 < line.size() && line[at + 1] == ' ') ++at;
      continue;
    }
    current += c;
  }
  return arguments;
}

// What a traced call acts on, as it may be compared between runs: its name and first argument, and
// for a call that takes a directory descriptor first the path after it, with what differs from run to
// run made alike: the root's path, the ids of processes in /proc and in the names of operation
// folders, the random part of a temporary name, the test's own temporary files (the command's
// standard output and error) and the inodes of pipes.
std::string Subject(const std::string& line, const std::string& root) {
  const std::string name = line.substr(0, line.find('('));
  const std::vector<std::string> arguments = Arguments(line);
  std::string subject = name + "(";
  // A directory descriptor first, then a path: the *at calls, openat2 and statx (not fstat, whose
  // second argument is what it fills in).
  const auto endsWith = [&name](const std::string& end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  const bool directoryFirst = (endsWith("at") || endsWith("at2") || name == "statx") &&
                              arguments.size() > 1 && arguments[1].rfind('"', 0) == 0;
  for (size_t i = 0; i < arguments.size() && i < (directoryFirst ? 2u : 1u); ++i)
    subject += (i > 0 ? ", " : "") + arguments[i];
  subject += ")";
  for (size_t at; (at = subject.find(root)) != std::string::npos;) subject.replace(at, root.size(), "<root>");
  static const std::regex cwd("AT_FDCWD<[^>]*>"), proc("/proc/[0-9]+"),
      folder("\\.(stage|finished)-([^/\"<>]*)-[0-9]+-[0-9]+"), temporary("\\.tmp[A-Za-z0-9]+"),
      tests("</tmp/[^>]*>"), inode(":\\[[0-9]+\\]");
  subject = std::regex_replace(subject, cwd, "AT_FDCWD");
  subject = std::regex_replace(subject, proc, "/proc/<pid>");
  subject = std::regex_replace(subject, folder, ".$1-$2-<owner>");
  subject = std::regex_replace(subject, temporary, ".tmp<random>");
  subject = std::regex_replace(subject, tests, "</tmp/<test's own>>");
  return std::regex_replace(subject, inode, ":[<inode>]");
}

// Whether a traced call works on a path under `root`: its path (the first argument, or the one after
// a directory descriptor) or the file of its first descriptor, which strace -y names.
bool WorksUnder(const std::string& line, size_t open, const std::string& root) {
  size_t at = open + 1;
  if (line.compare(at, 9, "AT_FDCWD<") == 0 || std::isdigit(static_cast<unsigned char>(line[at]))) {
    const size_t named = line.find('<', at);
    if (named == std::string::npos) return false;
    if (line.compare(named + 1, root.size() + 1, root + "/") == 0) return true;
    const size_t after = line.find(">, ", named);
    if (after == std::string::npos) return false;
    at = after + 3;
  }
  return line.compare(at, root.size() + 2, "\"" + root + "/") == 0;
}

// Whether a failure of the traced call, were it read as "not there", could hide what is there: a
// call under the root that succeeded and examined a path (not an open descriptor), opened a directory
// or listed one, or any call on /proc that succeeded, where the stand-ins learn whether a process
// runs. These fail at every point, with EIO; a call that found nothing hides nothing when it fails.
bool MustNeverReadAsAbsent(const std::string& line, const std::string& root) {
  const std::string name = line.substr(0, line.find('('));
  if (line.find(" = -1 ") != std::string::npos) return false;
  if (line.find("\"/proc/") != std::string::npos || line.find("</proc/") != std::string::npos) return true;
  if (!WorksUnder(line, name.size(), root)) return false;
  static const std::set<std::string> examining = {"newfstatat", "statx", "lstat", "stat"};
  if (examining.count(name) != 0) return line.find("AT_EMPTY_PATH") == std::string::npos;
  if (name == "getdents64") return true;
  const bool opening = name == "openat" || name == "open" || name == "openat2";
  return opening &&
         (line.find("O_DIRECTORY") != std::string::npos || line.find("O_PATH") != std::string::npos);
}

// The calls chosen among those of one kind that may fail (`eligible`), by their place there, each with
// the errors it fails with: in a sweep every one with every error. Otherwise those that MustNeverReadAsAbsent
// with EIO, and beside them the first, the last and two between with EIO and every second of these with the
// other errors; in a sanitizer build, where each run takes seconds, the first and the last with EIO.
std::map<size_t, std::vector<std::string>> Chosen(const std::vector<Counted>& eligible, const Call& call,
                                                  const std::string& root) {
  std::map<size_t, std::vector<std::string>> chosen;
  if (eligible.empty()) return chosen;
  if (Sweeping()) {
    for (size_t index = 0; index < eligible.size(); ++index) chosen[index] = call.errors;
    return chosen;
  }
  const size_t last = eligible.size() - 1, between = kSanitizerBuild ? 0 : 2;
  std::set<size_t> sampled = {0, last};
  for (size_t k = 1; k <= between; ++k) sampled.insert(last * k / (between + 1));
  size_t sample = 0;
  for (const size_t index : sampled) {
    std::vector<std::string>& errors = chosen[index];
    for (const std::string& error : call.errors)
      if (error == "EIO" || (!kSanitizerBuild && sample % 2 == 0)) errors.push_back(error);
    ++sample;
  }
  if (!kSanitizerBuild)
    for (size_t index = 0; index < eligible.size(); ++index)
      if (chosen.count(index) == 0 && MustNeverReadAsAbsent(eligible[index].line, root))
        chosen[index] = {"EIO"};
  return chosen;
}

// The package, in a version with the kinds of path pkgadd handles: the root directory itself (0755 in
// 1.0, 0751 in 2.0, owner root and group bin), a directory (0755 in 1.0, 0750 in 2.0), files of modes
// 0755, 0750 and 0640, a symbolic link, a file that a class-action script installs, package scripts
// that change nothing, a file 2.0 changes, one it no longer lists and one new in it.
PackageSpec Version(const std::string& version) {
  const bool first = version == "1.0";
  PackageSpec spec;
  spec.version = version;
  spec.classes = "none data";
  spec.items = {
      {'d', "/", first ? "0755" : "0751", ""},
      {'d', "bin", first ? "0755" : "0750", ""},
      {'f', "bin/tool", "0755", "#!/bin/sh\necho tool " + version + "\n"},
      {'f', "bin/helper", "0750", "#!/bin/sh\necho helper\n"},
      {'f', "etc.conf", "0640", "key=value\n"},
      {'s', "bin/link=tool", "", ""},
      {'d', "data", "0755", ""},
      {'f', "data/file", "0644", "data " + version + "\n", "data"},
      first ? Item{'f', "old.txt", "0644", "obsolete in 2.0\n"} : Item{'f', "new.txt", "0644", "new\n"}};
  spec.scripts["preinstall"] = "exit 0\n";
  spec.scripts["postinstall"] = "echo \"installed $PKGINST\" >/dev/null\nexit 0\n";
  spec.scripts["i.data"] = kCopyingClassScript;
  spec.scripts["r.data"] = kRemovingClassScript;
  return spec;
}

// The journal step at which the update that leaves the undo scenario's leftover is killed: past the
// backups of several replaced files, before the record.
const int kLeftoverStep = 20;

enum class Scenario { kFreshInstall, kUpdate, kRemoval, kUndoOfAKilledUpdate };

std::string NameOf(Scenario scenario) {
  switch (scenario) {
    case Scenario::kFreshInstall:
      return "FreshInstall";
    case Scenario::kUpdate:
      return "Update";
    case Scenario::kRemoval:
      return "Removal";
    case Scenario::kUndoOfAKilledUpdate:
      return "UndoOfAKilledUpdate";
  }
  return "";
}

using Parameter = std::tuple<Scenario, Group>;

std::string NameOf(const Parameter& parameter) {
  return NameOf(std::get<0>(parameter)) + "_" + NameOf(std::get<1>(parameter));
}

// Shown by name where CTest lists the tests.
void PrintTo(const Parameter& parameter, std::ostream* out) { *out << NameOf(parameter); }

// `text` in double quotes, line feeds and control characters escaped, cut after `most` bytes.
std::string Quoted(const std::string& text, size_t most) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < ' ' || c >= 0x7F) {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + (text.size() > most ? "\"..." : "\"");
}

// Every path under opt/ and var/sadm/pkg/ of a root, by its path below the root, with its type, mode,
// owner, and content or link target. A record's INSTDATE line (the minute it was written) is left out,
// and an operation folder is named without its owner's id and start, which differ from run to run.
using Manifest = std::map<std::string, std::string>;

std::string WithoutOwner(const std::string& name) {
  for (const std::string prefix : {".stage-", ".finished-"}) {
    if (name.rfind(prefix, 0) != 0) continue;
    const size_t start = name.rfind('-');
    const size_t pid = start > prefix.size() ? name.rfind('-', start - 1) : std::string::npos;
    if (pid != std::string::npos && pid >= prefix.size()) return name.substr(0, pid) + "-<owner>";
  }
  return name;
}

// `real` described in `manifest` as `shown`, and, as `within` asks, what a directory holds.
void Describe(const std::string& real, const std::string& shown, Manifest& manifest, bool within = true) {
  struct stat info {};
  if (lstat(real.c_str(), &info) != 0) {
    manifest[shown] = std::string("unreadable: ") + std::strerror(errno);
    return;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  const std::string owner =
      std::string(mode) + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
  if (S_ISDIR(info.st_mode)) {
    manifest[shown] = "directory " + owner;
    if (!within) return;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(real, error))
      Describe(entry.path(), shown + "/" + WithoutOwner(entry.path().filename()), manifest);
  } else if (S_ISLNK(info.st_mode)) {
    manifest[shown] = "link " + owner + " to " + Quoted(fs::read_symlink(real).string(), 4096);
  } else if (S_ISREG(info.st_mode)) {
    std::string content = read_file(real);
    if (fs::path(real).filename() == "pkginfo" && content.find("\nINSTDATE=") != std::string::npos) {
      std::istringstream lines(content);
      content.clear();
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("INSTDATE=", 0) != 0) content += line + "\n";
    }
    manifest[shown] = "file " + owner + " " + Quoted(content, 1 << 20);
  } else {
    manifest[shown] = "special file " + owner;
  }
}

// What differs between the manifest expected and the one found: the first paths, each as expected and
// as found, from a little before where the two descriptions part when that is far in.
std::string Differences(const Manifest& expected, const Manifest& found) {
  std::set<std::string> paths;
  for (const auto& entry : expected) paths.insert(entry.first);
  for (const auto& entry : found) paths.insert(entry.first);
  std::string text;
  size_t differing = 0;
  for (const auto& path : paths) {
    const auto wanted = expected.find(path), there = found.find(path);
    const std::string want = wanted == expected.end() ? "nothing" : wanted->second;
    const std::string have = there == found.end() ? "nothing" : there->second;
    if (want == have || ++differing > 4) continue;
    const size_t parting =
        std::mismatch(want.begin(), want.begin() + std::min(want.size(), have.size()), have.begin()).first -
        want.begin();
    const size_t from = parting > 120 ? parting - 40 : 0;
    const auto cut = [from](const std::string& description) {
      const std::string part = description.substr(std::min(from, description.size()), 160);
      return (from > 0 ? "..." : "") + part + (from + part.size() < description.size() ? "..." : "");
    };
    text += "\n      " + path + ": expected " + cut(want) + "; found " + cut(have);
  }
  if (differing > 4) text += "\n      (and " + std::to_string(differing - 4) + " more paths)";
  return text;
}

// The calls of each kind in a trace that may fail, by the number strace counts for each kind: in a
// sweep every one; otherwise those after the dynamic loader's, which come before the C library sets
// up the main thread (set_robust_list) once every library is mapped. A sanitizer's runtime makes calls
// of its own all through the run (it reads /proc and probes memory through a pipe), and fails on any
// of them: in a sanitizer build only the calls that work under the root may fail.
std::map<std::string, std::vector<Counted>> MayFail(const std::string& log, const std::string& root) {
  std::map<std::string, std::vector<Counted>> eligible;
  std::map<std::string, int> counts;
  bool loaded = false;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos || open == 0 ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != open)
      continue;
    const std::string name = line.substr(0, open);
    loaded = loaded || name == "set_robust_list";
    const int number = ++counts[name];
    if (kSanitizerBuild ? loaded && WorksUnder(line, open, root) : loaded || Sweeping())
      eligible[name].push_back({number, line});
  }
  return eligible;
}

// A package operation run under strace: its result (status -1 when it hung), the trace, the line
// strace marked as the call it failed, if it reached it, and how many calls of that kind it made.
struct Traced {
  Result result;
  std::string log;
  std::string injected;
  int calls = 0;
};

// The highest process id Linux gives out (PID_MAX_LIMIT), past which no process ever runs.
const long kPidMaxLimit = 4194304;

class FaultInjection : public PackageOperations, public ::testing::WithParamInterface<Parameter> {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
    const Result probe =
        RunEmptyEnvironment(kStrace, {"-o", "/dev/null", "-e", "inject=getpid:error=EIO", "/bin/true"});
    if (probe.status != 0) GTEST_SKIP() << "strace cannot inject a failing call here: " << probe.err;
    first_ = MakeDatastream(Version("1.0"));
    second_ = MakeDatastream(Version("2.0"));
    other_ = MakeDatastream(UnrelatedPackage());
  }

  Scenario scenario() const { return std::get<0>(GetParam()); }

  // `text` with the root's path shown as <root>, cut after `most` bytes.
  std::string Shown(std::string text, size_t most = 400) const {
    for (size_t at; (at = text.find(root_)) != std::string::npos;) text.replace(at, root_.size(), "<root>");
    if (text.size() > most) text = text.substr(0, most) + "...";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // A command's standard error for a message: shown as Shown does, its lines indented below the first.
  std::string Indented(const std::string& text) const {
    std::string shown = Shown(text, 1000);
    for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 5)
      shown.replace(at, 1, "\n    ");
    return shown;
  }

  Result Run(const std::string& command, const std::vector<std::string>& args) {
    return RunEmptyEnvironmentWithin(root_ + "/" + command, args, kRunSeconds);
  }

  // The command whose calls fail: its path under the root and its arguments.
  std::pair<std::string, std::vector<std::string>> Operation() {
    switch (scenario()) {
      case Scenario::kFreshInstall:
        return {"usr/sbin/pkgadd", AddArgs(first_)};
      case Scenario::kUpdate:
        return {"usr/sbin/pkgadd", AddArgs(second_)};
      case Scenario::kRemoval:
        return {"usr/sbin/pkgrm", RemoveArgs("oskeltest")};
      case Scenario::kUndoOfAKilledUpdate:
        return {"usr/sbin/pkgadd", AddArgs(other_)};
    }
    return {};
  }

  // Runs the operation under strace, which traces the calls `traced` and, with `inject`, fails one.
  // Only the stand-in itself is traced: strace counts calls per process, and the scripts it runs would
  // fail at the same count. `calls` counts the calls of the kind `traced` names first.
  Traced RunTraced(const std::string& traced, const std::string& inject) {
    const std::string log = root_ + "/strace.log";
    const std::vector<std::string> more =
        inject.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-e", "inject=" + inject};
    const auto operation = Operation();
    Traced run;
    run.result = RunEmptyEnvironmentWithin(
        kStrace, StraceArguments(log, traced, more, root_ + "/" + operation.first, operation.second),
        kRunSeconds);
    run.log = read_file(log);
    const size_t first = traced.find_first_not_of('?');
    const std::string kind = traced.substr(first, traced.find(',') - first) + "(";
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(kind, 0) == 0) ++run.calls;
      if (line.find("(INJECTED)") != std::string::npos) run.injected = line;
    }
    fs::remove(log);
    return run;
  }

  // An update to 2.0 killed at journal step kLeftoverStep; the problem, or "" when it left one staging
  // folder. The folder is renamed after an owner that no process can be, with an id past the highest
  // Linux gives out: the killed update's own id may be given to a new process by the time of a run,
  // whose /proc entry the next command would then read, and the runs would no longer make the same
  // calls.
  std::string LeaveLeftover() {
    const std::string faults = root_ + "/etc/standins/faults.conf";
    WriteAll(faults, "kill-at-journal-step=" + std::to_string(kLeftoverStep) + "\n");
    const Result killed = Run("usr/sbin/pkgadd", AddArgs(second_));
    fs::remove(faults);
    if (killed.status != 128 + SIGKILL)
      return "the update to be killed at journal step " + std::to_string(kLeftoverStep) +
             " ended with status " + std::to_string(killed.status) + ": " + Indented(killed.err);
    if (Staging().size() != 1)
      return "the update killed at journal step " + std::to_string(kLeftoverStep) + " left " +
             std::to_string(Staging().size()) + " operation folders";
    const std::string name = Staging()[0], start = name.substr(name.rfind('-'));
    const std::string owned = ".stage-oskeltest-" + std::to_string(kPidMaxLimit + 1) + start;
    std::error_code error;
    fs::rename(root_ + "/var/sadm/pkg/" + name, root_ + "/var/sadm/pkg/" + owned, error);
    if (error) return "cannot rename the leftover " + name + " to " + owned + ": " + error.message();
    return "";
  }

  // The commands that bring the root back to the scenario's start after the operation, which
  // `succeeded` or has been undone; what went wrong with them.
  std::vector<std::string> Back(bool succeeded) {
    std::vector<std::string> problems;
    const auto expect = [&](const std::string& what, const Result& result) {
      if (result.status != 0)
        problems.push_back(what + " ended with status " + std::to_string(result.status) + ": " +
                           Indented(result.err));
    };
    switch (scenario()) {
      case Scenario::kFreshInstall:
        if (succeeded) expect("pkgrm oskeltest", Run("usr/sbin/pkgrm", RemoveArgs("oskeltest")));
        if (problems.empty()) UntouchRoot();
        break;
      case Scenario::kUpdate:
        if (succeeded) expect("pkgadd of 1.0 over 2.0", Run("usr/sbin/pkgadd", AddArgs(first_)));
        break;
      case Scenario::kRemoval:
        if (succeeded) expect("pkgadd of 1.0", Run("usr/sbin/pkgadd", AddArgs(first_)));
        break;
      case Scenario::kUndoOfAKilledUpdate:
        if (succeeded) expect("pkgrm oskelother", Run("usr/sbin/pkgrm", RemoveArgs("oskelother")));
        if (problems.empty()) {
          const std::string leftover = LeaveLeftover();
          if (!leftover.empty()) problems.push_back(leftover);
        }
        break;
    }
    return problems;
  }

  // Gives the root directory the mode and owner it had before any package listed it, which a
  // removal does not give back: the mode mkdtemp gives, and this process's owner.
  void UntouchRoot() {
    EXPECT_EQ(chmod(root_.c_str(), 0700), 0) << std::strerror(errno);
    EXPECT_EQ(chown(root_.c_str(), geteuid(), getegid()), 0) << std::strerror(errno);
  }

  // Brings a root without packages to the scenario's start, and keeps the old state: the start, or,
  // for the undo, 1.0 before the update that was killed. A fresh install starts where a removal
  // leaves the root, which is where its undo leaves it too, with the root directory as no package
  // left it, so that the install changes its mode and owner.
  void Start() {
    const Result added = Run("usr/sbin/pkgadd", AddArgs(first_));
    ASSERT_EQ(added.status, 0) << added.err;
    if (scenario() == Scenario::kFreshInstall) {
      const Result removed = Run("usr/sbin/pkgrm", RemoveArgs("oskeltest"));
      ASSERT_EQ(removed.status, 0) << removed.err;
      UntouchRoot();
    }
    old_ = TakeManifest();
    if (scenario() == Scenario::kUndoOfAKilledUpdate) {
      ASSERT_EQ(LeaveLeftover(), "");
      const std::string journal = read_file(root_ + "/var/sadm/pkg/" + Staging()[0] + "/journal");
      ASSERT_GE(std::count(journal.begin(), journal.end(), '\n'), 6) << "too little to undo:\n" << journal;
    }
  }

  void Restart() {
    for (const std::string folder : {"opt", "var/sadm", "etc/standins"}) fs::remove_all(root_ + "/" + folder);
    UntouchRoot();
    Start();
  }

  // The root directory's own mode and owner, then every path under opt/ and var/sadm/pkg/.
  Manifest TakeManifest() const {
    Manifest manifest;
    Describe(root_, "/", manifest, false);
    for (const std::string top : {"opt", "var/sadm/pkg"}) {
      struct stat info {};
      if (lstat((root_ + "/" + top).c_str(), &info) == 0) Describe(root_ + "/" + top, top, manifest);
    }
    return manifest;
  }

  // Fails call `n` of `call`, which the counting run made as `counted`, with `error`, and checks that
  // the run failed that very call, what the operation left, what the next one leaves, and the way
  // back to the start; a failure names all of it.
  void Inject(const std::string& call, const std::string& error, const Counted& counted,
              const Manifest& start) {
    const int n = counted.number;
    const Traced run = RunTraced("?" + call, "?" + call + ":error=" + error + ":when=" + std::to_string(n));
    const Result& ended = run.result;
    std::vector<std::string> problems;
    // A run that fails no call, or another than the one counted, proves nothing of that one: its calls
    // up to there depend on something the runs do not share (time, a process id, a directory's size).
    // It is a fault of this test.
    if (run.injected.empty())
      problems.push_back("the run never reached the call it was to fail: it made " +
                         std::to_string(run.calls) + " calls of " + call +
                         ", where the counting run made call " + std::to_string(n) + " as " +
                         Shown(counted.line));
    else if (Subject(run.injected, root_) != Subject(counted.line, root_))
      problems.push_back("the run failed another call than counted: call " + std::to_string(n) + " of " +
                         call + " was " + Shown(counted.line) + " in the counting run");
    const bool succeeded = ended.status == 0;
    if (succeeded) {
      Manifest found = TakeManifest();
      // A complete operation whose finished folder cannot be deleted says so, and the next operation
      // deletes it.
      Manifest withoutFinished = found;
      for (auto at = withoutFinished.begin(); at != withoutFinished.end();)
        at = at->first.rfind("var/sadm/pkg/.finished-", 0) == 0 ? withoutFinished.erase(at) : std::next(at);
      if (withoutFinished != found && withoutFinished == new_ &&
          ended.err.find("WARNING: cannot remove ") != std::string::npos) {
        const Result next = Run("usr/sbin/pkgrm", RemoveArgs("oskelnone"));
        if (next.status != 1 || next.err != kNone)
          problems.push_back(
              "the next command (pkgrm oskelnone), to delete the finished folder, ended with "
              "status " +
              std::to_string(next.status) + ": " + Indented(next.err));
        found = TakeManifest();
      }
      if (found != new_) problems.push_back("status 0, but not the new state:" + Differences(new_, found));
      // What it changed is then not known to be on disk, and a power cut can undo part of it, or bring
      // back a staging folder that the next operation undoes though the operation was reported done.
      if (IsFlush(call) && !run.injected.empty())
        problems.push_back("status 0, though a flush to disk failed");
    } else {
      if (ended.status < 0)
        problems.push_back("still running after " + std::to_string(kRunSeconds) + " seconds, and killed");
      if (ended.status > 128)
        problems.push_back("ended by signal " + std::to_string(ended.status - 128) + " (" +
                           strsignal(ended.status - 128) + ")");
      // The message itself may be what could not be written.
      const bool messageFailed =
          run.injected.rfind("write(2", 0) == 0 || run.injected.rfind("writev(2", 0) == 0;
      if (ended.err.empty() && !messageFailed) problems.push_back("nothing on standard error");
      const Result next = Run("usr/sbin/pkgrm", RemoveArgs("oskelnone"));
      if (next.status != 1 || next.err != kNone)
        problems.push_back("the next command (pkgrm oskelnone) ended with status " +
                           std::to_string(next.status) + ": " + Indented(next.err));
      const Manifest found = TakeManifest();
      if (found != old_)
        problems.push_back(std::string("after the next command not the old state") +
                           (found == new_ ? " but the new one, whole" : "") + ":" + Differences(old_, found));
    }
    const std::vector<std::string> back = Back(succeeded);
    for (const auto& problem : back) problems.push_back("on the way back to the start, " + problem);
    const Manifest found = TakeManifest();
    if (back.empty() && found != start)
      problems.push_back("on the way back to the start, not the start state:" + Differences(start, found));
    if (problems.empty()) return;
    std::string text;
    for (const auto& problem : problems) text += "\n  - " + problem;
    ADD_FAILURE() << NameOf(GetParam()) << ", " << call << " failing with " << error << " at call " << n
                  << ": " << (run.injected.empty() ? "(the call was not reached)" : Shown(run.injected))
                  << "\n  status " << ended.status << (ended.err.empty() ? "" : ": " + Indented(ended.err))
                  << text;
    // A root that is not back at the start begins again from nothing, so that a fault shows once.
    if (!back.empty() || found != start) Restart();
  }

  std::string first_, second_, other_;
  // The state before the operation (once the undo scenario's leftover is undone) and after it.
  Manifest old_, new_;
};

TEST_P(FaultInjection, AFailingCallLeavesTheOldOrTheNewStateWholeAndTheNextCommandsWork) {
  Start();
  if (HasFatalFailure()) return;
  const Manifest start = TakeManifest();

  // The operation once, every call traced and none failed: how many calls of each kind it makes.
  std::string traced = "set_robust_list";
  for (const Call& call : Calls()) traced += ",?" + call.name;
  const Traced counted = RunTraced(traced, "");
  ASSERT_EQ(counted.result.status, 0) << counted.result.err;
  new_ = TakeManifest();
  if (scenario() == Scenario::kUndoOfAKilledUpdate) {
    // Already the plain undo has to leave 1.0 whole, beside the package installed after it.
    const Manifest plain = new_;
    new_ = old_;
    for (const auto& entry : plain)
      if (entry.first == "opt/oskeltest/other.txt" || entry.first.rfind("var/sadm/pkg/oskelother", 0) == 0)
        new_.insert(entry);
    EXPECT_TRUE(plain == new_) << "with no call failed, the undo does not leave 1.0 whole:"
                               << Differences(new_, plain);
  }
  const std::vector<std::string> back = Back(true);
  ASSERT_EQ(back, std::vector<std::string>{});
  const Manifest again = TakeManifest();
  ASSERT_TRUE(again == start) << "the way back to the start does not give the start state:"
                              << Differences(start, again);
  std::map<std::string, std::vector<Counted>> eligible = MayFail(counted.log, root_);

  int runs = 0;
  for (const Call& call : Calls()) {
    if (call.group != std::get<1>(GetParam())) continue;
    const std::vector<Counted>& calls = eligible[call.name];
    for (const auto& [index, errors] : Chosen(calls, call, root_)) {
      for (const std::string& error : errors) {
        ++runs;
        Inject(call.name, error, calls[index], start);
        if (HasFatalFailure()) return;
      }
    }
  }
  RecordProperty("injected_runs", runs);
}

INSTANTIATE_TEST_SUITE_P(
    , FaultInjection,
    ::testing::Combine(::testing::Values(Scenario::kFreshInstall, Scenario::kUpdate, Scenario::kRemoval,
                                         Scenario::kUndoOfAKilledUpdate),
                       ::testing::Values(Group::kExamining, Group::kOpeningAndReading, Group::kWriting,
                                         Group::kNaming, Group::kModesAndOwners)),
    [](const ::testing::TestParamInfo<Parameter>& param) { return NameOf(param.param); });

}  // namespace
