// pkgparam: prints parameters of the pkginfo file of an installed package instance or of a package
// instance in a package file. The instance name a datastream's header gives need not be the
// package's own PKG, under which pkgadd installs it: this is how a caller learns that name.

#include <algorithm>
#include <iostream>

#include "failure.h"
#include "file_lock.h"
#include "installed_packages.h"
#include "package.h"
#include "run_program.h"
#include "standin.h"
#include "text.h"

namespace standin {

namespace {

const char kUsage[] = "usage: pkgparam [-v] [-d device] pkginst [param...]\n";

}  // namespace

int PkgparamMain(const Args& args) {
  bool verbose = false;
  std::string device;
  size_t index = 0;
  for (; index < args.size() && args[index].size() > 1 && args[index][0] == '-'; ++index) {
    const std::string& option = args[index];
    if (option == "-v") {
      verbose = true;
    } else if (option == "-d" && index + 1 < args.size()) {
      device = args[++index];
    } else {
      std::cerr << kUsage;
      return 1;
    }
  }
  if (index == args.size()) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string& inst = args[index];
  Args params(args.begin() + static_cast<long>(index) + 1, args.end());

  KeyValues info;
  bool found = false;
  if (!device.empty()) {
    for (const auto& package : ReadPackageSource(device)) {
      if (package.inst != inst) continue;
      info = package.info;
      found = true;
      break;
    }
  } else {
    FileLock lock = LockPackageDatabase(FileLock::kShared);
    const auto installed = InstalledInstances();
    // Only a listed instance is loaded: the name never becomes a path of its own.
    if (std::find(installed.begin(), installed.end(), inst) != installed.end()) {
      info = LoadInstalled(inst).info;
      found = true;
    }
  }
  if (!found) throw Failure(1, "package instance <" + inst + "> does not exist");

  if (params.empty()) {
    for (const auto& entry : info)
      if (std::find(params.begin(), params.end(), entry.first) == params.end()) params.push_back(entry.first);
  }
  std::string out;
  for (const auto& param : params) {
    if (!HasKey(info, param)) throw Failure(1, "parameter " + param + " is not set for <" + inst + ">");
    const std::string value = Lookup(info, param);
    out += verbose ? param + "='" + value + "'\n" : value + "\n";
  }
  std::cout << out;
  return 0;
}

}  // namespace standin
