// pstack: the stacks of a process's threads, taken with gdb in batch mode when gdb is installed.

#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "beneath_root.h"
#include "failure.h"
#include "files.h"
#include "run_program.h"
#include "standin.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

const unsigned kDefaultTracerSeconds = 20;

// "wait=<seconds>" in <root>/etc/standins/pstack.conf, which tests on a busy machine may set in a
// root of their own; the default otherwise.
unsigned TracerSeconds() {
  const std::string path = RootPath("/etc/standins/pstack.conf");
  std::string content;
  if (!ReadRootFile("/etc/standins/pstack.conf", content)) return kDefaultTracerSeconds;
  const std::string value = Lookup(ParseKeyValues(content), "wait", std::to_string(kDefaultTracerSeconds));
  if (!IsDecimal(value, 4) || std::stoul(value) == 0)
    throw Failure(1, path + ": wait \"" + value + "\" is not a number of seconds (1 to 9999)");
  return static_cast<unsigned>(std::stoul(value));
}

}  // namespace

int PstackMain(const Args& args) {
  if (args.size() != 1 || !IsDecimal(args[0], 9)) {
    std::cerr << "usage: pstack <pid>\n";
    return 2;
  }
  const std::string& pid = args[0];
  std::string commandLine;
  if (!ReadFile("/proc/" + pid + "/cmdline", commandLine)) {
    std::cerr << "pstack: cannot examine " << pid << ": no such process\n";
    return 1;
  }
  for (char& c : commandLine)
    if (c == '\0') c = ' ';
  std::cout << pid << ":\t" << Trim(commandLine) << "\n";

  // Started with an empty environment, so gdb is looked for in the usual places, not in PATH.
  std::string gdb;
  for (const char* candidate : {"/usr/bin/gdb", "/bin/gdb", "/usr/local/bin/gdb"})
    if (access(candidate, X_OK) == 0) {
      gdb = candidate;
      break;
    }
  if (gdb.empty()) {
    std::cout << "pstack: no tracer available (gdb is not installed)\n";
    return 1;
  }
  // No network lookups of debug information, and a bounded wait: a crashing process waits for this.
  // gdb can wait without end for a thread of the process to stop (seen with ThreadSanitizer's
  // runtime threads); it is then killed, which ends its hold on the process, and the stop that its
  // attach left pending is undone. The crash handler waits 30 seconds for this tool: gdb's limit is
  // well within that, so that the process's report says why it has no stacks.
  const unsigned kTracerSeconds = TracerSeconds();
  bool timedOut = false;
  const int status = RunProgram({gdb, "-batch", "-nx", "-q", "-iex", "set debuginfod enabled off", "-p", pid,
                                 "-ex", "thread apply all bt"},
                                {"PATH=/usr/bin:/bin"}, nullptr, kTracerSeconds, &timedOut);
  if (!timedOut) return status;
  kill(static_cast<pid_t>(std::stoi(pid)), SIGCONT);
  std::cout << "pstack: the tracer gave no stacks within " << kTracerSeconds << " seconds\n";
  return 1;
}

}  // namespace standin
