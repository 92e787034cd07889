// pkgtrans: turns package directories into a datastream file (the -s form only).

#include <algorithm>
#include <iostream>

#include "failure.h"
#include "files.h"
#include "package.h"
#include "paths.h"
#include "run_program.h"
#include "standin.h"

namespace standin {

// Reads the packages in the source directory, selects some of them and writes the selection to the
// target as one datastream; a name that matches no package fails the command before anything is
// written.
int PkgtransMain(const Args& args) {
  if (args.size() < 3 || args[0] != "-s") {
    std::cerr << "usage: pkgtrans -s <package directory> <datastream file> [pkginst...|all]\n";
    return 1;
  }
  const std::string& source = args[1];
  const std::string& target = args[2];
  Args names(args.begin() + 3, args.end());
  auto packages = ReadPackageSource(source);
  std::vector<Package> selected;
  // Giving no names, or the single word "all", selects every package.
  if (names.empty() || (names.size() == 1 && names[0] == "all")) {
    selected = packages;
  } else {
    for (const auto& name : names) {
      // Each name takes only the first package it matches, so a name given twice puts that package
      // in twice.
      auto found = std::find_if(packages.begin(), packages.end(),
                                [&name](const Package& p) { return MatchesInstance(name, p.inst); });
      if (found == packages.end()) throw Failure(1, "no package " + name + " in " + source);
      selected.push_back(*found);
    }
  }
  WriteFileAtomic(target, WriteDatastream(selected), 0644);
  // These lines are printed only after the datastream has been written.
  for (const auto& package : selected)
    std::cout << "Transferring <" << package.inst << "> package instance\n";
  return 0;
}

}  // namespace standin
