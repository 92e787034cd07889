/*
 * Runs a program to its end as a child process, with standard input from /dev/null and both
 * outputs captured in temporary files, and returns its exit status, both outputs and peak resident
 * size. RunInstaller builds the command line for the built installer, optionally prefixed by
 * setpriv to run as uid and gid 65534, or runs it with an empty argv. RunProgram runs any argv
 * whose first word is the program's path.
 */
#include "installer/program/installer_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/read_file.h"

namespace installer_test {

namespace {

// Outputs go to temporary files rather than pipes, so a chatty child never blocks on a full pipe.
SProcessResult Run(const std::string& program, const std::vector<std::string>& argv) {
  char outName[] = "/tmp/oskel-installer-out-XXXXXX";
  char errName[] = "/tmp/oskel-installer-err-XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  SProcessResult result;
  if (out < 0 || err < 0) {
    result.err = "cannot create the output files";
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(program.c_str(), words.data());
    // The status 127 tells a failed exec apart from the program's own codes.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0) wait4(child, &status, 0, &usage);
  close(out);
  close(err);
  // A death by signal reports 128 plus its number, so SIGKILL (9) gives 137; a failed fork skips
  // wait4 and gives -1.
  result.status = child < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // On Linux, ru_maxrss is counted in kilobytes.
  result.peakKiB = usage.ru_maxrss;
  result.out = read_file(outName);
  result.err = read_file(errName);
  unlink(outName);
  unlink(errName);
  return result;
}

}  // namespace

std::string InstallerPath() { return OSKEL_INSTALLER_PROGRAM; }

SProcessResult RunInstaller(const std::vector<std::string>& args, const SRunOptions& options) {
  if (options.emptyArgv) return Run(InstallerPath(), {});
  std::vector<std::string> argv;
  if (options.unprivileged) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.push_back(InstallerPath());
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv.front(), argv);
}

SProcessResult RunProgram(const std::vector<std::string>& argv) { return Run(argv.front(), argv); }

}  // namespace installer_test
