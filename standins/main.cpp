// One program for every stand-in: the name it is started under picks the command.

#include <cstring>
#include <iostream>
#include <new>

#include "failure.h"
#include "paths.h"
#include "run_program.h"
#include "standin.h"
#include "test_hooks.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const standin::Args&);
};

const Command kCommands[] = {
    {"pkginfo", standin::PkginfoMain},   {"pkgadd", standin::PkgaddMain},     {"pkgrm", standin::PkgrmMain},
    {"pkgtrans", standin::PkgtransMain}, {"svcadm", standin::SvcadmMain},     {"uname", standin::UnameMain},
    {"zonename", standin::ZonenameMain}, {"zoneadm", standin::ZoneadmMain},   {"smbios", standin::SmbiosMain},
    {"pstack", standin::PstackMain},     {"pkgparam", standin::PkgparamMain},
};

int Run(const Command& command, const std::string& name, const standin::Args& args) {
  try {
    int status = command.run(args);
    std::cout.flush();
    return status;
  } catch (const standin::Failure& failure) {
    std::cout.flush();
    std::cerr << name << ": ERROR: " << failure.what() << "\n";
    return failure.status;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << name << ": ERROR: not enough memory to complete the command\n";
    return 1;
  } catch (const std::exception& failure) {
    // Not one of the command's own failures: say so, rather than print a bare library text.
    std::cout.flush();
    std::cerr << name << ": ERROR: unexpected failure: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argc > 0 ? standin::BaseName(argv[0]) : "";
  standin::Args args(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (const auto& command : kCommands) {
    if (name != command.name) continue;
    const int status = Run(command, name, args);
    // By now a package operation has let go of the package database.
    if (name == "pkgadd" || name == "pkgrm") standin::StopBeforeExitForTests();
    return status;
  }
  std::cerr << "oskel-standin: started as \"" << name << "\", which is none of its commands\n";
  return 1;
}
