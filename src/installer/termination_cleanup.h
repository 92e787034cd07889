#pragma once

#include <signal.h>

#include <string>

namespace oskelinstaller {

// Files that this process removes when SIGINT, SIGTERM or SIGHUP ends it. The handlers unlink each
// file covered at that moment, from paths prepared in fixed slots beforehand (nothing but unlink runs
// in the handler), and then let the signal take its default action, so that the exit status still
// names the signal.

// Installs the handlers. A signal that the program was started with ignored stays ignored (nohup, a
// background job of a shell): the handlers never end a program that would not have ended.
void InstallTerminationCleanup();

// Holds SIGINT, SIGTERM and SIGHUP back on the calling thread for the scope, so that a file and its
// cover come and go together; a signal that arrives meanwhile takes effect when the scope ends.
class CTerminationSignalsHeld {
 public:
  CTerminationSignalsHeld();
  ~CTerminationSignalsHeld();
  CTerminationSignalsHeld(const CTerminationSignalsHeld&) = delete;
  CTerminationSignalsHeld& operator=(const CTerminationSignalsHeld&) = delete;

 private:
  sigset_t m_previous;
};

// One file covered by the handlers, from Cover to Forget (or the end of the object).
class CTerminationCleanupFile {
 public:
  CTerminationCleanupFile() = default;
  ~CTerminationCleanupFile();
  CTerminationCleanupFile(const CTerminationCleanupFile&) = delete;
  CTerminationCleanupFile& operator=(const CTerminationCleanupFile&) = delete;

  // Covers the path in place of any earlier one. False, and the file is not covered, when every slot
  // is taken or the path is too long for one.
  bool Cover(const std::string& path);
  void Forget();

 private:
  int m_slot = -1;
};

}  // namespace oskelinstaller
