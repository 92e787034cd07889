// pkgrm: removes installed packages: their scripts run, their files go unless another installed
// package lists them too, and their record under <root>/var/sadm/pkg disappears. A package either
// goes completely or stays: what went is put back when a later step fails, a signal ends the command
// or its output pipe breaks, or, should the command be killed, by the next pkgadd or pkgrm.

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "failure.h"
#include "file_lock.h"
#include "files.h"
#include "installed_packages.h"
#include "interruption.h"
#include "journal.h"
#include "leftover_operations.h"
#include "package.h"
#include "package_paths.h"
#include "package_scripts.h"
#include "paths.h"
#include "processes.h"
#include "run_program.h"
#include "standin.h"
#include "system_root.h"
#include "test_hooks.h"
#include "text.h"

namespace standin {

namespace {

std::string RemovalScript(const std::string& record, const std::string& cls) {
  std::string own = record + "/install/r." + cls;
  if (IsReadable(own)) return own;
  std::string shared = RootPath("/usr/sadm/install/scripts/r." + cls);
  return IsReadable(shared) ? shared : "";
}

void CheckDependents(const InstalledPackage& package, const KeyValues& admin) {
  std::string pkg = Lookup(package.info, "PKG", package.inst);
  for (const auto& other : InstalledInstances()) {
    if (other == package.inst) continue;
    std::string depend;
    if (!ReadRecordFile(other, "install/depend", depend)) continue;
    for (const auto& line : SplitLines(depend)) {
      auto words = SplitWords(line);
      if (words.size() < 2 || words[0] != "P" || words[1] != pkg) continue;
      std::string mode = Lookup(admin, "rdepend", "ask");
      if (mode == "nocheck") return;
      std::string problem = "the installed package " + other + " depends on " + pkg;
      if (mode == "quit") throw Failure(4, problem);
      throw Failure(5, problem + "; the admin file asks for an answer that cannot be given");
    }
  }
}

void RunScript(const std::string& what, const std::string& path, const Args& environment,
               const std::string* input) {
  StopIfInterrupted();
  RunPackageScript(what, path, environment, input);
  StopIfInterrupted();
}

// A package either goes completely or stays as it was: up to the removal of its record, every path
// that goes is moved aside into the staging folder (or copied there, for a class-action script to
// remove) through the journal, and a failure or an interruption puts it all back. Only postremove
// runs after the record has gone.
void RemovePackage(const std::string& inst, const KeyValues& admin) {
  auto package = LoadInstalled(inst);
  CheckDependents(package, admin);
  std::string record = PackageRecordsDir() + "/" + inst;
  std::string basedir = Lookup(package.info, "BASEDIR", "/");
  Args environment = ScriptEnvironment(package.info, inst, basedir, false);
  // Known before the record goes: what fails after that cannot be undone any more.
  const bool postremove = IsReadable(record + "/install/postremove");
  Journal journal(inst);
  try {
    std::string preremove = record + "/install/preremove";
    if (IsReadable(preremove)) RunScript("preremove of " + inst, preremove, environment, nullptr);

    auto shared = PathsOfOtherPackages(inst);
    auto isShared = [&shared](const std::string& client) {
      return std::binary_search(shared.begin(), shared.end(), client);
    };
    std::vector<std::string> classes = SplitWords(Lookup(package.info, "CLASSES", ""));
    for (const auto& entry : package.map.entries)
      if (entry.type != 'i' && std::find(classes.begin(), classes.end(), entry.cls) == classes.end())
        classes.push_back(entry.cls);

    std::vector<bool> handed(package.map.entries.size(), false);
    for (auto cls = classes.rbegin(); cls != classes.rend(); ++cls) {
      std::string script = *cls == "none" ? "" : RemovalScript(record, *cls);
      if (script.empty()) continue;
      std::string paths;
      for (size_t i = package.map.entries.size(); i-- > 0;) {
        const auto& entry = package.map.entries[i];
        std::string client = ClientPath(entry, basedir);
        if (entry.cls != *cls || !IsContentType(entry.type) || isShared(client)) continue;
        // Gone with its directory: nothing for the script to remove.
        Place place;
        if (!FindPackagePlace(client, place, "cannot remove " + RootPath(client) + ": ")) continue;
        journal.Save(place, true);
        paths += place.shown + "\n";
        handed[i] = true;
      }
      if (!paths.empty())
        RunScript("class action script r." + *cls + " of " + inst, script, environment, &paths);
    }
    for (size_t i = package.map.entries.size(); i-- > 0;) {
      const auto& entry = package.map.entries[i];
      if (entry.type == 'i' || handed[i]) continue;
      std::string client = ClientPath(entry, basedir);
      if (isShared(client)) continue;
      StopIfInterrupted();
      RemoveInstalledPath(journal, client, entry.type);
    }

    // The record goes last and at once: from then on the package is removed, whatever follows.
    StopIfInterrupted();
    journal.ReplaceRecord(inst, "");
    journal.Commit();
  } catch (...) {
    const bool undone = journal.Rollback();
    if (int number = PendingInterrupt()) throw Interrupted(number, undone);
    throw;
  }

  // postremove runs from the record in the finished folder, which goes afterwards, or with the next
  // operation should this one be killed.
  try {
    if (postremove)
      RunPackageScript("postremove of " + inst, journal.PreviousRecord() + "/install/postremove", environment,
                       nullptr);
  } catch (...) {
    journal.RemoveFolder();
    throw;
  }
  journal.RemoveFolder();
}

}  // namespace

int PkgrmMain(const Args& args) {
  bool nonInteractive = false;
  std::string adminPath;
  size_t index = 0;
  for (; index < args.size() && args[index].size() > 1 && args[index][0] == '-'; ++index) {
    const std::string& option = args[index];
    if (option == "-n") {
      nonInteractive = true;
    } else if (option == "-a" && index + 1 < args.size()) {
      adminPath = args[++index];
    } else {
      std::cerr << "usage: pkgrm [-n] [-a admin] pkginst...\n";
      return 1;
    }
  }
  KeyValues admin;
  if (!adminPath.empty()) admin = ReadAdminFile(adminPath);
  Args names(args.begin() + static_cast<long>(index), args.end());
  if (names.empty()) throw Failure(5, "no package was named; it would have to be asked for");

  LoadTestHooks();
  EnsureProcNamesThisProcess();
  FileLock lock = LockPackageDatabase(FileLock::kExclusive);
  InterruptCatcher catcher;
  UndoUnfinishedOperations(lock.Operation());
  auto installed = InstalledInstances();
  std::vector<std::string> selected;
  for (const auto& name : names) {
    bool found = false;
    for (const auto& inst : installed)
      if (MatchesInstance(name, inst)) {
        found = true;
        if (std::find(selected.begin(), selected.end(), inst) == selected.end()) selected.push_back(inst);
      }
    if (!found) {
      std::cerr << "pkgrm: ERROR: no package associated with <" << name << ">\n";
      return 1;
    }
  }
  // Interactive removal asks for a confirmation first, and the stand-ins read no input.
  if (!nonInteractive) throw Failure(5, "removal needs a confirmation; run pkgrm with -n");
  for (const auto& inst : selected) {
    try {
      RemovePackage(inst, admin);
    } catch (const Failure& failure) {
      std::cout.flush();
      std::cerr << "pkgrm: ERROR: " << failure.what() << "\n";
      std::cerr << "Removal of <" << inst << "> failed.\n";
      if (int number = PendingInterrupt()) EndBySignal(number);
      return failure.status;
    }
    std::cout << "Removal of <" << inst << "> was successful.\n";
    // A package removed whole stays removed; the next one is not begun.
    if (int number = PendingInterrupt()) EndBySignal(number);
  }
  return 0;
}

}  // namespace standin
