// pkgadd: installs packages of a datastream file (or package directory) under the system root and
// records them in <root>/var/sadm/pkg/<pkginst>. A package either installs completely or leaves
// nothing behind: every change on disk is journalled and undone when a later step fails, a signal
// ends the command or its output pipe breaks, or, should the command be killed, by the next pkgadd or
// pkgrm.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "failure.h"
#include "file_lock.h"
#include "files.h"
#include "installed_packages.h"
#include "interruption.h"
#include "journal.h"
#include "leftover_operations.h"
#include "operations_at.h"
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
#include "users_and_groups.h"

namespace standin {

namespace {

// Answers from the admin file. A key it does not set reads as "ask" unless a caller gives another
// fallback, and most callers treat "ask" as a question that cannot be answered.
struct Admin {
  KeyValues values;
  std::string Get(const std::string& key, const std::string& fallback = "ask") const {
    return Lookup(values, key, fallback);
  }
};

// A question the admin file leaves open: the stand-ins never read standard input.
Failure NeedsInteraction(const std::string& what) {
  // Status 5 is kept for questions the admin file leaves open.
  return Failure(5, what + "; the admin file asks for an answer that cannot be given");
}

// The owner and mode a pkgmap entry asks for: an owner only as root (elsewhere the files stay the
// caller's), and none for a user or group this system does not know.
struct OwnerAndMode {
  // -1 means no change: GiveModeAndOwner keeps the current uid or gid.
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  bool hasMode = false;
  mode_t mode = 0;
};

OwnerAndMode Wanted(const PkgmapEntry& entry) {
  OwnerAndMode wanted;
  wanted.hasMode = entry.hasMode;
  wanted.mode = entry.mode;
  // A caller that is not root asks for no owner, so the files stay its own.
  if (geteuid() != 0) return wanted;
  // "?" or an empty field means no owner is asked for. An unknown user or group leaves the -1 in
  // place.
  if (!entry.owner.empty() && entry.owner != "?") FindUser(entry.owner, wanted.uid);
  if (!entry.group.empty() && entry.group != "?") FindGroup(entry.group, wanted.gid);
  return wanted;
}

// Whether the path described by `info` has another owner or mode than `wanted`.
bool Differs(const struct stat& info, const OwnerAndMode& wanted) {
  // Only the parts that are asked for are compared, and the mode is compared on the permission and
  // set-id bits (07777) alone.
  return (wanted.uid != static_cast<uid_t>(-1) && info.st_uid != wanted.uid) ||
         (wanted.gid != static_cast<gid_t>(-1) && info.st_gid != wanted.gid) ||
         (wanted.hasMode && (info.st_mode & 07777) != wanted.mode);
}

// Gives the file open as `fd` the owner and mode `wanted` asks for, where they differ.
void Apply(int fd, const std::string& shown, const OwnerAndMode& wanted) {
  // Whether anything changed is not needed here. A change that fails still throws from
  // GiveModeAndOwner.
  GiveModeAndOwner(fd, shown, wanted.uid, wanted.gid, wanted.hasMode, wanted.mode);
}

// Whether a relative link target climbs with ".." after naming a directory ("a/../b"): the kernel
// resolves that ".." from wherever "a" leads, which a check of the text cannot know, so such targets
// are refused. Leading ".." ("../../lib/x") is resolved from the link's own directory and checked.
bool ClimbsAfterDescending(const std::string& target) {
  // True once a part names something other than "" or "."; a ".." after that is refused. "a/../b"
  // and "a//.." give true, while "../../lib/x" and "./../x" give false.
  bool descended = false;
  for (std::string::size_type start = 0; start <= target.size();) {
    auto end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string part = target.substr(start, end - start);
    if (part == "..") {
      if (descended) return true;
    } else if (!part.empty() && part != ".") {
      descended = true;
    }
    start = end + 1;
  }
  return false;
}

// A symbolic link at `place` with the relative `target`: the kernel resolves the target from the
// directory the link physically lies in, which differs from the path as written when a parent is
// itself a link, so the check starts there.
void EnsureLinkTargetInsideRoot(const Place& place, const std::string& target) {
  // The link's physical folder is rebuilt from the root and the names along the place's route, not
  // from the path as written.
  std::string parent = SystemRoot();
  for (const RouteStep& step : place.route) parent += "/" + step.name;
  std::string resolved;
  // Example: root "/r", route usr/lib and target "../../etc/x" give "/r/etc/x", which is inside
  // the root. Target "../../../x" gives "/x", which is outside and throws.
  if (!ResolveLexically(parent + "/" + target, resolved) || !InsideRoot(resolved))
    throw Failure(1, "the link " + place.shown + " to " + target + " points outside the system root");
}

// Installs one package under the system root. Run calls the checks, then staging, scripts,
// installation and recording, all through one journal that is rolled back on any failure.
class PackageInstall {
 public:
  PackageInstall(const Package& package, const Admin& admin, bool quiet)
      : package_(package), admin_(admin), quiet_(quiet) {}

  // Returns the instance name it installed as.
  std::string Run();

 private:
  void Check();
  void ChooseInstance();
  void CheckDependencies();
  void CheckConflicts();
  void Stage();
  void InstallClasses();
  void InstallEntry(const PkgmapEntry& entry);
  void InstallFile(const PkgmapEntry& entry, const Place& place);
  void MakeParents(const std::string& clientDir);
  Place PlaceOf(const std::string& client) const;
  void RunScript(const std::string& name, const std::string& path, const std::string* input);
  std::string ClassScript(const std::string& cls) const;
  void RemoveObsolete();
  void Record();

  const Package& package_;
  const Admin& admin_;
  bool quiet_;
  // The base directory chosen in Check: absolute, free of "..", and normalised.
  std::string basedir_;
  // Only entries of these classes are installed, in this order.
  std::vector<std::string> classes_;
  // The instance name chosen by ChooseInstance, e.g. "pkg" or "pkg.2".
  std::string inst_;
  // True when an installed instance is overwritten. CheckConflicts then leaves that instance's own
  // paths out, and obsolete files are removed.
  bool update_ = false;
  // The journal's folder. It holds the staged install/ files, the class-action inputs under "src",
  // and the new record.
  std::string stage_;
  Args environment_;
  std::unique_ptr<Journal> journal_;
  // Package paths put in place so far. RemoveObsolete keeps these.
  std::vector<std::string> installed_;
};

std::string PackageInstall::Run() {
  // Everything before the journal is made only reads and checks, so a failure there leaves nothing
  // to undo.
  Check();
  ChooseInstance();
  CheckDependencies();
  CheckConflicts();
  journal_ = std::make_unique<Journal>(inst_);
  stage_ = journal_->Folder();
  try {
    StopIfInterrupted();
    Stage();
    // The scripts see BASEDIR as chosen from the admin file, not the value written in pkginfo.
    KeyValues info = package_.info;
    SetValue(info, "BASEDIR", basedir_);
    environment_ = ScriptEnvironment(info, inst_, basedir_, update_);
    // Scripts run from their staged copies in the journal folder, not from the package source.
    if (package_.members.count("install/preinstall"))
      RunScript("preinstall", stage_ + "/install/preinstall", nullptr);
    InstallClasses();
    if (package_.members.count("install/postinstall"))
      RunScript("postinstall", stage_ + "/install/postinstall", nullptr);
    // Past this point the installation completes, unless a step fails.
    StopIfInterrupted();
    if (update_) RemoveObsolete();
    Record();
    // Commit comes after the record is in place. Up to this point any exception rolls back every
    // journalled change.
    journal_->Commit();
  } catch (...) {
    // The rollback runs for every exception. When an interrupt is pending, the failure is turned
    // into Interrupted, which carries whether the undo succeeded.
    const bool undone = journal_->Rollback();
    if (int number = PendingInterrupt()) throw Interrupted(number, undone);
    throw;
  }
  // The folder is removed only after a commit. After a rollback, Rollback is left to deal with it.
  journal_->RemoveFolder();
  return inst_;
}

// Everything that can be known wrong before the disk is touched.
void PackageInstall::Check() {
  const auto& info = package_.info;
  // PKG defaults to the name the source gave the package.
  std::string pkg = Lookup(info, "PKG", package_.inst);
  if (!IsValidPkgInst(pkg)) throw Failure(1, "package " + package_.inst + ": bad PKG \"" + pkg + "\"");
  basedir_ = Lookup(info, "BASEDIR", "/");
  std::string choice = admin_.Get("basedir", "default");
  // The package counts as relocatable if any non-'i' entry has a relative path. "ask" only stops
  // the install in that case.
  bool relocatable = std::any_of(package_.map.entries.begin(), package_.map.entries.end(),
                                 [](const PkgmapEntry& e) { return e.type != 'i' && e.path[0] != '/'; });
  if (choice == "ask" && relocatable)
    throw NeedsInteraction("the base directory of " + pkg + " is asked for");
  // Any value other than "default" and "ask" is taken as the base directory itself, then checked
  // like the pkginfo value.
  if (choice != "default" && choice != "ask") basedir_ = choice;
  if (basedir_.empty() || basedir_[0] != '/' || HasDotDot(basedir_))
    throw Failure(1, "package " + package_.inst + ": bad base directory \"" + basedir_ + "\"");
  basedir_ = NormalizePath(basedir_);

  std::string listed = Lookup(info, "CLASSES", "");
  // A CLASSES key that is present wins even when it is empty, and then no class is installed.
  // Without the key, every class in the pkgmap is used, in order of first appearance.
  if (HasKey(info, "CLASSES")) {
    classes_ = SplitWords(listed);
  } else {
    for (const auto& entry : package_.map.entries)
      if (entry.type != 'i' && std::find(classes_.begin(), classes_.end(), entry.cls) == classes_.end())
        classes_.push_back(entry.cls);
  }

  for (const auto& entry : package_.map.entries) {
    if (entry.type == 'i') continue;
    std::string client = ClientPath(entry, basedir_);
    if (NamesOperationFolder(client))
      throw Failure(1, "package " + package_.inst + ": unsafe path " + client +
                           ": it names a folder the package operations keep");
    // Link targets are checked without touching the disk. A relative target is joined to the
    // link's own folder, so client "/opt/a" with target "../../../x" climbs above "/" and is
    // refused.
    if (entry.type == 's' || entry.type == 'l') {
      std::string target = entry.target[0] == '/' ? entry.target : DirName(client) + "/" + entry.target;
      std::string resolved;
      // An absolute target is put under the root as written, so a ".." in it would be resolved from
      // wherever the path before it leads; a relative one may climb only before it descends.
      bool climbs = entry.target[0] == '/' ? HasDotDot(entry.target)
                                           : entry.type == 's' && ClimbsAfterDescending(entry.target);
      if (climbs || !ResolveLexically(target, resolved))
        throw Failure(
            1, "package " + package_.inst + ": link " + entry.path + " points outside the system root");
    }
    if (entry.type == 'b' || entry.type == 'c')
      throw Failure(1, "package " + package_.inst + ": device file " + entry.path + " is not supported");
    // Only content entries of installed classes must have their file, and must match the pkgmap
    // size and checksum when it gives them.
    if (!IsContentType(entry.type) ||
        std::find(classes_.begin(), classes_.end(), entry.cls) == classes_.end())
      continue;
    auto member = package_.members.find(MemberName(entry));
    if (member == package_.members.end())
      throw Failure(1, "package " + package_.inst + ": the package lacks the file " + entry.path);
    if (entry.hasSize &&
        (member->second->size() != entry.size || PkgmapChecksum(*member->second) != entry.cksum))
      throw Failure(1, "package " + package_.inst + ": the file " + entry.path +
                           " is damaged (size or checksum differs from the pkgmap)");
  }
}

void PackageInstall::ChooseInstance() {
  std::string pkg = Lookup(package_.info, "PKG", package_.inst);
  std::vector<std::string> existing;
  for (const auto& inst : InstalledInstances()) {
    // "pkg", "pkg.2" and "pkg.10" count as instances of "pkg"; "pkg." and "pkg.a" do not.
    bool instance = inst == pkg;
    if (StartsWith(inst, pkg + ".")) {
      std::string number = inst.substr(pkg.size() + 1);
      instance = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    }
    if (instance) existing.push_back(inst);
  }
  inst_ = pkg;
  if (existing.empty()) return;
  // Without an admin setting, a new instance name is chosen.
  std::string mode = admin_.Get("instance", "unique");
  if (mode == "overwrite") {
    // Overwrite prefers the instance named exactly "pkg", otherwise the first one
    // InstalledInstances listed.
    inst_ = std::find(existing.begin(), existing.end(), pkg) != existing.end() ? pkg : existing.front();
    update_ = true;
  } else if (mode == "unique") {
    // Takes the lowest free number from 2 up. With "pkg" and "pkg.2" installed, the new instance
    // is "pkg.3".
    for (int n = 2;; ++n) {
      inst_ = pkg + "." + std::to_string(n);
      if (std::find(existing.begin(), existing.end(), inst_) == existing.end()) break;
    }
  } else if (mode == "quit") {
    throw Failure(4, "an instance of " + pkg + " is already installed and the admin file says instance=quit");
  } else {
    throw NeedsInteraction("an instance of " + pkg + " is already installed");
  }
}

// The depend file: "P <pkg>" must be installed, "I <pkg>" must not.
void PackageInstall::CheckDependencies() {
  auto depend = package_.members.find("install/depend");
  if (depend == package_.members.end()) return;
  // Defaults to "ask", so any unmet dependency stops the install with status 5 unless the admin
  // file says "quit" (status 4) or "nocheck".
  std::string mode = admin_.Get("idepend");
  if (mode == "nocheck") return;
  auto installed = InstalledInstances();
  for (const auto& line : SplitLines(*depend->second)) {
    auto words = SplitWords(line);
    // Only "P" and "I" lines with a package name are checked; any other line is passed over.
    if (words.size() < 2 || (words[0] != "P" && words[0] != "I")) continue;
    bool present = std::any_of(installed.begin(), installed.end(), [&](const std::string& inst) {
      // The ".*" suffix makes "P pkg" met by "pkg" itself as well as by instances like "pkg.2".
      return MatchesInstance(words[1] + ".*", inst);
    });
    std::string problem;
    if (words[0] == "P" && !present) problem = "the prerequisite package " + words[1] + " is not installed";
    if (words[0] == "I" && present) problem = "the incompatible package " + words[1] + " is installed";
    if (problem.empty()) continue;
    if (mode == "quit") throw Failure(4, problem);
    throw NeedsInteraction(problem);
  }
}

// A plain file that another installed package already delivers.
void PackageInstall::CheckConflicts() {
  std::string mode = admin_.Get("conflict");
  if (mode == "nocheck") return;
  // When updating, the instance being overwritten is left out, so its own files do not count as
  // conflicts.
  auto others = PathsOfOtherPackages(update_ ? inst_ : "");
  for (const auto& entry : package_.map.entries) {
    if (entry.type != 'f' || std::find(classes_.begin(), classes_.end(), entry.cls) == classes_.end())
      continue;
    std::string client = ClientPath(entry, basedir_);
    // binary_search relies on PathsOfOtherPackages returning its paths sorted.
    if (!std::binary_search(others.begin(), others.end(), client)) continue;
    std::string problem = client + " is already installed by another package";
    if (mode == "quit") throw Failure(4, problem);
    throw NeedsInteraction(problem);
  }
}

void PackageInstall::Stage() {
  const int stage = journal_->FolderDescriptor();
  for (const auto& member : package_.members) {
    if (!StartsWith(member.first, "install/")) continue;
    // "install/i.cls" goes into the staging folder "install" under the name "i.cls", with its
    // folders made first.
    const std::string within = DirName(member.first);
    const Descriptor folder = MakeFoldersAt(stage, within, stage_);
    WriteFileAtomicAt(folder.get(), BaseName(member.first), *member.second, 0644,
                      stage_ + "/" + member.first);
  }
  // Made ahead of time for the numbered copies that class action scripts are given.
  MakeFoldersAt(stage, "src", stage_);
}

std::string PackageInstall::ClassScript(const std::string& cls) const {
  std::string own = stage_ + "/install/i." + cls;
  // The package's own i.<class> comes first. Otherwise a shared script under the root is used if
  // readable. An empty result means the files are put in place directly.
  if (package_.members.count("install/i." + cls)) return own;
  std::string shared = RootPath("/usr/sadm/install/scripts/i." + cls);
  return IsReadable(shared) ? shared : "";
}

void PackageInstall::InstallClasses() {
  const Descriptor sources = MakeFoldersAt(journal_->FolderDescriptor(), "src", stage_);
  std::vector<const PkgmapEntry*> links;
  for (const auto& cls : classes_) {
    // The class "none" never goes through a script.
    std::string script = cls == "none" ? "" : ClassScript(cls);
    std::string pairs;
    std::vector<const PkgmapEntry*> handed;
    for (const auto& entry : package_.map.entries) {
      if (entry.type == 'i' || entry.cls != cls) continue;
      // Hard links wait until every class is installed, so their targets exist when they are made.
      if (entry.type == 'l') {
        links.push_back(&entry);
      } else if (IsContentType(entry.type) && !script.empty()) {
        const std::string client = ClientPath(entry, basedir_);
        // Copies are numbered 0, 1, 2… within each class. A later class writes over the same
        // names, because the copies are replaced atomically.
        const std::string number = std::to_string(handed.size());
        const std::string source = stage_ + "/src/" + number;
        WriteFileAtomicAt(sources.get(), number, *package_.members.at(MemberName(entry)), 0644, source);
        MakeParents(DirName(client));
        const Place place = PlaceOf(client);
        // The place is saved in the journal before the script may change it.
        journal_->Save(place, true);
        // The script reads one "source destination" line per file on its standard input.
        pairs += source + " " + place.shown + "\n";
        handed.push_back(&entry);
      } else {
        InstallEntry(entry);
      }
    }
    if (!handed.empty()) {
      RunScript("class action script i." + cls, script, &pairs);
      for (const auto* entry : handed) {
        const std::string client = ClientPath(*entry, basedir_);
        const Place place = PlaceOf(client);
        Descriptor installed;
        struct stat info;
        // After the script runs, owner and mode are given only to a regular file found at the
        // place. A path the script did not create is passed over, but it is still counted as
        // installed.
        if (OpenAt(place.directory.get(), place.name, O_PATH, installed, place.shown)) {
          if (fstat(installed.get(), &info) != 0)
            throw Failure(1, "cannot examine " + place.shown + ": " + ErrnoText());
          if (S_ISREG(info.st_mode)) Apply(installed.get(), place.shown, Wanted(*entry));
        }
        installed_.push_back(client);
      }
    }
  }
  for (const auto* entry : links) InstallEntry(*entry);
}

// Where the package path `client` lies, the directories that hold it there already; a path that leads
// into the package records is refused.
Place PackageInstall::PlaceOf(const std::string& client) const {
  Place place;
  // False means a directory on the way is missing, which MakeParents should have made.
  if (!FindPackagePlace(client, place, "package " + package_.inst + ": unsafe path " + client + ": "))
    throw Failure(1, "cannot install " + RootPath(client) + ": the directory that holds it is not there");
  return place;
}

void PackageInstall::MakeParents(const std::string& clientDir) {
  // Walks each prefix of the folder: "/opt/a/b" gives "/opt", "/opt/a", then "/opt/a/b". "/"
  // itself is skipped.
  for (std::string::size_type end = 1; end <= clientDir.size() && clientDir != "/"; ++end) {
    end = clientDir.find('/', end);
    if (end == std::string::npos) end = clientDir.size();
    const std::string current = clientDir.substr(0, end);
    const Place place = PlaceOf(current);
    struct stat info;
    if (!Examine(place, info)) {
      // The journal learns of the new folder before mkdirat, so undo covers a folder made just
      // before a failure.
      journal_->Created(place);
      if (mkdirat(place.directory.get(), place.name.c_str(), 0755) != 0)
        throw Failure(1, "cannot create " + place.shown + ": " + ErrnoText());
      continue;
    }
    // A link on the way is accepted only if it leads to a directory inside the system root.
    if (S_ISLNK(info.st_mode)) {
      Descriptor directory;
      if (!FindDirectory(current, directory))
        throw Failure(1, place.shown + " is a link that does not lead to a directory in the system root");
    } else if (!S_ISDIR(info.st_mode)) {
      throw Failure(1, place.shown + " exists and is not a directory");
    }
  }
}

void PackageInstall::InstallEntry(const PkgmapEntry& entry) {
  StopIfInterrupted();
  const std::string client = ClientPath(entry, basedir_);
  MakeParents(DirName(client));
  const Place place = PlaceOf(client);
  const int directory = place.directory.get();
  const char* name = place.name.c_str();
  struct stat info;
  // Examine on the place does not follow a link at the name, so a link shows up as a link below.
  const bool exists = Examine(place, info);
  switch (entry.type) {
    case 'd':
    case 'x':
      if (!exists) {
        journal_->Created(place);
        // Apply follows, because mkdirat's mode passes through the umask and the owner is still
        // the caller's.
        if (mkdirat(directory, name, entry.hasMode ? entry.mode : 0755) != 0)
          throw Failure(1, "cannot create " + place.shown + ": " + ErrnoText());
        Descriptor made;
        if (!OpenAt(directory, place.name, O_PATH | O_DIRECTORY, made, place.shown))
          throw Failure(1, "cannot open " + place.shown + ": " + std::strerror(ENOENT));
        Apply(made.get(), place.shown, Wanted(entry));
      } else if (S_ISDIR(info.st_mode)) {
        // A directory that was there before (another package's, /opt, the root itself) gets its mode
        // and owner back should the operation be undone.
        const OwnerAndMode wanted = Wanted(entry);
        // An existing folder is changed only if it differs. Its old mode and owner go into the
        // journal first, so undo restores them.
        if (Differs(info, wanted)) {
          Descriptor kept;
          if (!OpenAt(directory, place.name, O_PATH | O_DIRECTORY, kept, place.shown))
            throw Failure(1, "cannot open " + place.shown + ": " + std::strerror(ENOENT));
          journal_->KeepModeAndOwner(place, kept.get());
          Apply(kept.get(), place.shown, wanted);
        }
      } else if (!S_ISLNK(info.st_mode)) {
        throw Failure(1, place.shown + " exists and is not a directory");
      }
      break;
    case 'f':
    case 'e':
    case 'v':
      InstallFile(entry, place);
      break;
    case 's': {
      std::string target = entry.target;
      // An absolute target means a path of the installed system, which lives under the root.
      if (target[0] == '/')
        target = RootPath(NormalizePath(target));
      else
        EnsureLinkTargetInsideRoot(place, target);
      // Each change to the place is journalled just before it is made, so rollback can undo it.
      journal_->Save(place, false);
      if (symlinkat(target.c_str(), directory, name) != 0)
        throw Failure(1, "cannot create the link " + place.shown + ": " + ErrnoText());
      break;
    }
    case 'l': {
      std::string target;
      // The result is not checked here, because Check already refused targets that climb above
      // "/".
      ResolveLexically(entry.target[0] == '/' ? entry.target : DirName(client) + "/" + entry.target, target);
      Place linked;
      // The target of a hard link is found the same way as any package path, so it cannot lie in
      // the package records.
      if (!FindPackagePlace(target, linked, "package " + package_.inst + ": unsafe path " + target + ": "))
        throw Failure(
            1, "cannot link " + place.shown + " to " + RootPath(target) + ": " + std::strerror(ENOENT));
      journal_->Save(place, false);
      // With flags 0, linkat does not follow a link at the target name.
      if (linkat(linked.directory.get(), linked.name.c_str(), directory, name, 0) != 0)
        throw Failure(1, "cannot link " + place.shown + " to " + linked.shown + ": " + ErrnoText());
      break;
    }
    case 'p': {
      journal_->Save(place, false);
      if (mkfifoat(directory, name, entry.hasMode ? entry.mode : 0644) != 0)
        throw Failure(1, "cannot create " + place.shown + ": " + ErrnoText());
      Descriptor fifo;
      if (!OpenAt(directory, place.name, O_PATH, fifo, place.shown))
        throw Failure(1, "cannot open " + place.shown + ": " + std::strerror(ENOENT));
      Apply(fifo.get(), place.shown, Wanted(entry));
      break;
    }
  }
  // Each path is recorded once it is in place, for RemoveObsolete to keep.
  installed_.push_back(client);
  if (!quiet_) std::cout << client << "\n";
}

void PackageInstall::InstallFile(const PkgmapEntry& entry, const Place& place) {
  const std::string& content = *package_.members.at(MemberName(entry));
  journal_->Save(place, false);
  // O_EXCL and O_NOFOLLOW make creation fail if anything is still at the name. Mode 0600 keeps the
  // content private until Apply gives the final mode.
  Descriptor fd(openat(place.directory.get(), place.name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) throw Failure(1, "cannot create " + place.shown + ": " + ErrnoText());
  if (!WriteAll(fd.get(), content)) throw Failure(1, "cannot write " + place.shown + ": " + ErrnoText());
  OwnerAndMode wanted = Wanted(entry);
  // A file with no mode in the pkgmap gets 0644 rather than the 0600 it was created with.
  if (!wanted.hasMode) {
    wanted.hasMode = true;
    wanted.mode = 0644;
  }
  // Owner and mode are given on the open write descriptor, before it is closed.
  Apply(fd.get(), place.shown, wanted);
  if (fd.Close() != 0) throw Failure(1, "cannot write " + place.shown + ": " + ErrnoText());
}

void PackageInstall::RunScript(const std::string& name, const std::string& path, const std::string* input) {
  // Interrupts are checked on both sides of the script, so a signal during a long script stops the
  // install before the next step.
  StopIfInterrupted();
  RunPackageScript(name + " of " + inst_, path, environment_, input);
  StopIfInterrupted();
}

// After an update, the files of the previous version that the new one no longer lists; they wait in
// the staging folder until the package is recorded.
void PackageInstall::RemoveObsolete() {
  auto old = LoadInstalled(inst_);
  std::string oldBasedir = Lookup(old.info, "BASEDIR", "/");
  // Paths this install put in place, and paths other packages list, are never removed.
  std::set<std::string> keep(installed_.begin(), installed_.end());
  for (const auto& path : PathsOfOtherPackages(inst_)) keep.insert(path);
  // Entries are walked in reverse pkgmap order, so where a folder is listed before its contents,
  // the contents go first.
  for (auto it = old.map.entries.rbegin(); it != old.map.entries.rend(); ++it) {
    if (it->type == 'i') continue;
    std::string client = ClientPath(*it, oldBasedir);
    if (!keep.count(client)) RemoveInstalledPath(*journal_, client, it->type);
  }
}

void PackageInstall::Record() {
  // The new record is built in the journal folder first, and only swapped into the records by
  // ReplaceRecord.
  const std::string record = stage_ + "/record";
  const Descriptor folder = MakeFoldersAt(journal_->FolderDescriptor(), "record", stage_);
  // An empty "save" folder is made in the record, which is the PKGSAV that scripts are told about.
  MakeFoldersAt(folder.get(), "save", record);
  KeyValues info = package_.info;
  SetValue(info, "PKGINST", inst_);
  SetValue(info, "BASEDIR", basedir_);
  char date[64];
  std::time_t now = std::time(nullptr);
  // INSTDATE is written in local time as month, day, year, hours and minutes.
  std::strftime(date, sizeof date, "%b %d %Y %H:%M", std::localtime(&now));
  SetValue(info, "INSTDATE", date);
  std::string text;
  for (const auto& entry : info) text += entry.first + "=" + entry.second + "\n";
  WriteFileAtomicAt(folder.get(), "pkginfo", text, 0644, record + "/pkginfo");
  WriteFileAtomicAt(folder.get(), "pkgmap", package_.pkgmapText, 0644, record + "/pkgmap");
  for (const auto& member : package_.members) {
    if (!StartsWith(member.first, "install/")) continue;
    const Descriptor within = MakeFoldersAt(folder.get(), DirName(member.first), record);
    WriteFileAtomicAt(within.get(), BaseName(member.first), *member.second, 0644,
                      record + "/" + member.first);
  }
  // The record folder's contents become the record of inst_, with the journal able to undo the
  // swap until Commit.
  journal_->ReplaceRecord(inst_, "record");
}

}  // namespace

int PkgaddMain(const Args& args) {
  bool quiet = false;
  std::string adminPath, device;
  size_t index = 0;
  // Options are read up to the first argument that does not start with '-', or that is "-" alone.
  for (; index < args.size() && args[index].size() > 1 && args[index][0] == '-'; ++index) {
    const std::string& option = args[index];
    if (option == "-n") {
      quiet = true;
    } else if (option == "-G") {
      // Current zone only: there is only one zone here.
    } else if (option == "-a" && index + 1 < args.size()) {
      adminPath = args[++index];
    } else if (option == "-d" && index + 1 < args.size()) {
      device = args[++index];
    } else {
      std::cerr << "usage: pkgadd [-n] [-G] [-a admin] -d device all|pkginst...\n";
      return 1;
    }
  }
  // Without -d there is nothing to read the packages from, so it is a usage error with status 1.
  if (device.empty()) {
    std::cerr << "usage: pkgadd [-n] [-G] [-a admin] -d device all|pkginst...\n";
    return 1;
  }
  Admin admin;
  if (!adminPath.empty()) admin.values = ReadAdminFile(adminPath);
  Args names(args.begin() + static_cast<long>(index), args.end());
  if (names.empty()) throw NeedsInteraction("no package was named");

  auto packages = ReadPackageSource(device);
  std::vector<const Package*> selected;
  for (const auto& name : names) {
    bool found = false;
    for (const auto& package : packages)
      if (name == "all" || MatchesInstance(name, package.inst)) {
        found = true;
        if (std::find(selected.begin(), selected.end(), &package) == selected.end())
          selected.push_back(&package);
      }
    // A name that matches no package stops everything before the lock is taken or anything is
    // installed.
    if (!found) throw Failure(1, "no package " + name + " in " + device);
  }
  LoadTestHooks();
  EnsureProcNamesThisProcess();
  // The exclusive lock keeps other package commands out for the whole run.
  FileLock lock = LockPackageDatabase(FileLock::kExclusive);
  InterruptCatcher catcher;
  // Operations left unfinished by a killed pkgadd or pkgrm are undone before any new change is
  // made.
  UndoUnfinishedOperations(lock.Operation());
  for (const auto* package : selected) {
    // The source's name is used in the failure message if Run throws before choosing an instance.
    std::string inst = package->inst;
    try {
      inst = PackageInstall(*package, admin, quiet).Run();
    } catch (const Failure& failure) {
      // Standard output is flushed first, so listed paths come before the error message.
      std::cout.flush();
      std::cerr << "pkgadd: ERROR: " << failure.what() << "\n";
      std::cerr << "Installation of <" << inst << "> failed.\n";
      if (int number = PendingInterrupt()) EndBySignal(number);
      // The first failure ends the run with its status. Packages installed before it stay
      // installed.
      return failure.status;
    }
    std::cout << "Installation of <" << inst << "> was successful.\n";
    // A package installed whole stays; the next one is not begun.
    if (int number = PendingInterrupt()) EndBySignal(number);
  }
  return 0;
}

}  // namespace standin
