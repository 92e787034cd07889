/*
 * Reads the optional fault settings file under the system root into one file-local Hooks record
 * when LoadTestHooks runs, and the functions below read that record. Until LoadTestHooks is
 * called, every hook keeps its zero or empty default, so none fires. A stop-before-changing path
 * also registers StopBeforeChanging as the callback that runs before a mode or owner change.
 */
#include "test_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <string>

#include "beneath_root.h"
#include "failure.h"
#include "operations_at.h"
#include "paths.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

const char kSettingsFile[] = "/etc/standins/faults.conf";

struct Hooks {
  long killAtJournalStep = 0;
  bool killBeforeFinishing = false;
  bool stopBeforeExit = false;
  // As shown in messages: under the root.
  std::string stopBeforeChanging;
};

Hooks hooks;

void StopBeforeChanging(const std::string& shown) {
  // The comparison is exact, so it matches only when the caller's shown path is spelled like the
  // stored one: normalized and prefixed with the root, as LoadTestHooks builds it.
  if (shown == hooks.stopBeforeChanging) raise(SIGSTOP);
}

}  // namespace

void LoadTestHooks() {
  std::string content;
  if (!ReadRootFile(kSettingsFile, content)) return;
  const KeyValues settings = ParseKeyValues(content);
  const std::string step = Lookup(settings, "kill-at-journal-step", "0");
  // Allowing at most nine digits keeps std::stol below from throwing.
  if (!IsDecimal(step, 9))
    throw Failure(1, RootPath(kSettingsFile) + ": kill-at-journal-step \"" + step + "\" is not a number");
  hooks.killAtJournalStep = std::stol(step);
  hooks.killBeforeFinishing = Lookup(settings, "kill-before-finishing") == "1";
  hooks.stopBeforeExit = Lookup(settings, "stop-before-exit") == "1";
  const std::string changing = Lookup(settings, "stop-before-changing");
  if (!changing.empty()) {
    if (changing[0] != '/')
      throw Failure(
          1, RootPath(kSettingsFile) + ": stop-before-changing \"" + changing + "\" is not an absolute path");
    hooks.stopBeforeChanging = RootPath(NormalizePath(changing));
    SetBeforeModeOrOwnerChange(StopBeforeChanging);
  }
}

long KillAtJournalStep() { return hooks.killAtJournalStep; }

void KillBeforeFinishingForTests() {
  if (hooks.killBeforeFinishing) kill(getpid(), SIGKILL);
}

void StopBeforeExitForTests() {
  if (hooks.stopBeforeExit) raise(SIGSTOP);
}

}  // namespace standin
