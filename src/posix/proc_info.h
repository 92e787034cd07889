#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What /proc tells about processes. Every lookup is tolerant: a process that vanishes or cannot be
// read yields no record rather than an error.
namespace posix {
namespace proc {

struct SProcessInfo {
  int32_t pid = 0;
  // The target of the process's "exe" link; empty in a record made from a pid alone.
  std::string executable;
  std::vector<std::string> commandLine;
};

typedef std::shared_ptr<SProcessInfo> process_info_ptr_t;

// Null when the process is gone, its command line is empty or its executable cannot be read.
process_info_ptr_t GetProcessInfo(int32_t pid);
// The NUL-terminated pieces of <folder>/cmdline, empty ones included; empty when it cannot be opened.
std::vector<std::string> ReadCommandLine(const std::string& processFolder);
// The target of <folder>/exe when it exists and is a symbolic link.
bool GetExecutablePath(const std::string& processFolder, std::string& out);
// Processes whose first command-line piece, or failing that whose executable, is `path` or ends in
// its file name. A process matched by its command line whose executable cannot be read is listed as a
// null pointer.
std::vector<process_info_ptr_t> FindProcessesByExecutable(const std::string& path);
// Processes holding a FLOCK or POSIX lock on the file, each once, in the order of /proc/locks; a
// holder whose /proc entry is gone is a record with the pid alone.
std::vector<process_info_ptr_t> FindProcessesLockingFile(const std::string& path);
// The pids that a text of /proc/locks shows holding a FLOCK or POSIX lock on the file of `device` and
// `inode`, each once, in the order of its first line: a process has a line for each range it locks and
// for each flock, and a line can show twice when the list changes while it is read. Lines of another
// shape or with numbers out of range are skipped.
std::vector<int32_t> ReadLockHolders(const std::string& locks, dev_t device, uint64_t inode);

}  // namespace proc

// A program path or file name: whether FindProcessesByExecutable finds anything, null entries too.
bool IsProcessRunning(const std::string& path);

}  // namespace posix
