#pragma once

#include <string>
#include <vector>

// Runs the built oskelinstaller program as a separate process, the way a user or the agent starts
// it: the test's own environment (PATH kept), standard input from /dev/null, both outputs captured.
namespace installer_test {

struct SProcessResult {
  int status = -1;
  std::string out;
  std::string err;
  // The peak resident size in KiB of the program or of the largest of the children it waited for.
  long peakKiB = 0;
};

struct SRunOptions {
  // Run as uid/gid 65534 without supplementary groups (through setpriv).
  bool unprivileged = false;
  // Start the program with an argument vector without even its own name.
  bool emptyArgv = false;
};

// The built program's path.
std::string InstallerPath();

// The words after the program name; argv[0] is the program's path.
SProcessResult RunInstaller(const std::vector<std::string>& args, const SRunOptions& options = {});

// Any program with its arguments (argv[0] is the program); used for the tools the tests prepare with.
SProcessResult RunProgram(const std::vector<std::string>& argv);

}  // namespace installer_test
