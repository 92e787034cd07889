#pragma once

#include <sys/types.h>

#include <string>

namespace oskelinstaller {

// What SIGINT, SIGTERM, SIGHUP and SIGQUIT do to this process.
//
// With no tool running, the handler unlinks each file covered at that moment, from paths prepared in
// fixed slots beforehand (the handler only unlinks, passes signals on and restores a signal's default
// action), and then lets the signal take its default action, so that the exit status still names the
// signal.
//
// While a tool runs, the first such signal is passed on to the tool instead: the tool gets the
// chance to undo what it has begun while this process goes on reading its output, and once the tool
// has ended this process removes the covered files and ends by that signal (EndByTerminationSignal),
// starting no further tool. A second signal meanwhile ends the process at once, as with no tool
// running. The tool is the package runner's (CTerminationPassedToTool) or any other child that the
// installer waits for (svcadm, which, uname, ...), which takes part through the signal relay of
// posix::CChildProcess. Without a pidfd of the tool, signals act on this process alone.

// Installs the handlers and fills the child processes' signal relay. A signal that the program was
// started with ignored stays ignored (nohup, a background job of a shell): the handlers never end a
// program that would not have ended.
void InstallTerminationCleanup();

// One file covered by the handlers, from Cover to Forget (or the end of the object).
//
// A signal may be handled on any thread of the process, so the cover cannot rely on signals held
// back on one thread. It holds for every thread because of the order of the steps instead: a path is
// covered before its file is made and forgotten only after the file has gone, and the handler's
// unlink of a covered path that has no file (not yet, or no longer) does nothing.
class CTerminationCleanupFile {
 public:
  CTerminationCleanupFile() = default;
  ~CTerminationCleanupFile();
  CTerminationCleanupFile(const CTerminationCleanupFile&) = delete;
  CTerminationCleanupFile& operator=(const CTerminationCleanupFile&) = delete;

  // Covers the path in place of any earlier one. False, and the path is not covered, when every slot
  // is taken or the path is too long for one.
  bool Cover(const std::string& path);
  void Forget();

 private:
  int m_slot = -1;
};

// The tool that termination signals are passed on to. One tool at a time holds that place, from
// before it is started until it has ended; its pidfd stays open while it holds it.
class CTerminationPassedToTool {
 public:
  CTerminationPassedToTool() = default;
  // Ended, when it was not: a signal that came while the place was held ends the process here.
  ~CTerminationPassedToTool();
  CTerminationPassedToTool(const CTerminationPassedToTool&) = delete;
  CTerminationPassedToTool& operator=(const CTerminationPassedToTool&) = delete;

  // Takes the place before the tool is started; from now on a termination signal waits for the tool.
  // False when another object holds it: this one then passes nothing on.
  bool Starting();
  // The started tool and its pidfd; a signal that came while it was being started is passed on now.
  // Without a pidfd (-1) the place is given up, and such a signal ends the process here.
  void Started(pid_t tool, int pidfd);
  // Gives the place up, once the tool has ended: a termination signal from now on ends the process
  // at once. Returns the signal that was passed on to the tool, 0 for none; the caller then ends the
  // process by it with EndByTerminationSignal, and must not close the pidfd before.
  int Ended();

 private:
  bool m_holds = false;
};

// Removes the covered files and ends the process by `signal` with its default action.
[[noreturn]] void EndByTerminationSignal(int signal);

}  // namespace oskelinstaller
