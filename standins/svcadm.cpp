// svcadm: enables and disables the services listed in <root>/var/svc/services, one
// "<FMRI> <state>" line each.

#include <iostream>

#include "beneath_root.h"
#include "file_lock.h"
#include "operations_at.h"
#include "paths.h"
#include "processes.h"
#include "run_program.h"
#include "standin.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

const char kServicesFile[] = "/var/svc/services";

std::string WithoutScheme(const std::string& name) {
  return StartsWith(name, "svc:/") ? name.substr(5) : name;
}

// A pattern names a service by its whole FMRI or by a tail of '/'-separated components, with or
// without the instance, as the service manager's abbreviations allow.
bool Matches(const std::string& pattern, const std::string& fmri) {
  std::string full = WithoutScheme(fmri), wanted = WithoutScheme(pattern);
  std::string service = full.substr(0, full.find(':'));
  for (const std::string& candidate : {full, service})
    if (candidate == wanted || EndsWith(candidate, "/" + wanted)) return true;
  return false;
}

}  // namespace

int SvcadmMain(const Args& args) {
  size_t index = 0;
  while (index < args.size() && args[index] == "-v") ++index;
  if (index >= args.size() || (args[index] != "enable" && args[index] != "disable")) {
    std::cerr << "usage: svcadm enable [-rst] <service>... | disable [-st] <service>...\n";
    return 2;
  }
  std::string state = args[index] == "enable" ? "online" : "disabled";
  for (++index; index < args.size() && args[index].size() > 1 && args[index][0] == '-'; ++index) {
    if (args[index].find_first_not_of("-rst") != std::string::npos) {
      std::cerr << "svcadm: illegal option " << args[index] << "\n";
      return 2;
    }
  }
  if (index >= args.size()) {
    std::cerr << "usage: svcadm enable [-rst] <service>... | disable [-st] <service>...\n";
    return 2;
  }

  // The lock names its holder by the id /proc gives: through the /proc of another pid namespace it
  // would name another process, within which a tool of that namespace would then take itself to work.
  EnsureProcNamesThisProcess();
  // Read, changed and written again as one step: a change made meanwhile would be lost.
  FileLock lock("/var/svc/.lockfile", FileLock::kExclusive, "the service list");
  std::string content;
  ReadRootFile(kServicesFile, content);
  auto lines = SplitLines(content);
  int status = 0;
  for (; index < args.size(); ++index) {
    bool matched = false;
    for (auto& line : lines) {
      auto words = SplitWords(line);
      if (words.empty() || words[0][0] == '#' || !Matches(args[index], words[0])) continue;
      line = words[0] + " " + state;
      matched = true;
    }
    if (!matched) {
      std::cerr << "svcadm: Pattern '" << args[index] << "' doesn't match any instances\n";
      status = 1;
    }
  }
  std::string updated;
  for (const auto& line : lines) updated += line + "\n";
  if (updated != content) {
    const Descriptor folder = MakeDirectories(DirName(kServicesFile));
    WriteFileAtomicAt(folder.get(), BaseName(kServicesFile), updated, 0644, RootPath(kServicesFile));
  }
  return status;
}

}  // namespace standin
