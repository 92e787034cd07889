/*
 * Finds the system root once per process from the running program's own path, by cutting the fixed
 * install suffix kSelfPath off its end. It keeps a directory descriptor of that root open for the
 * rest of the run, and RootPath joins an absolute path onto the same prefix.
 */
#include "system_root.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "failure.h"
#include "text.h"

namespace standin {

namespace {

// Where the build installs the program under the system root.
const char kSelfPath[] = "/usr/lib/oskel-standin";

}  // namespace

const std::string& SystemRoot() {
  static const std::string root = [] {
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the returned length, not the buffer's contents, bounds
    // the string built from it.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) throw Failure(1, std::string("cannot find its own program file: ") + ErrnoText());
    std::string self(buffer, static_cast<size_t>(length));
    if (!EndsWith(self, kSelfPath))
      throw Failure(1, "program file " + self + " is not installed as <root>" + kSelfPath);
    // Example: a program at /srv/r followed by kSelfPath gives /srv/r, and a program at kSelfPath
    // itself gives "", which RootDirectory opens as "/".
    return self.substr(0, self.size() - std::strlen(kSelfPath));
  }();
  return root;
}

int RootDirectory() {
  static const int root = [] {
    const std::string& path = SystemRoot();
    const int fd = open(path.empty() ? "/" : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure(1, "cannot open the system root " + path + ": " + ErrnoText());
    return fd;
  }();
  return root;
}

std::string RootPath(const std::string& absolute) { return SystemRoot() + absolute; }

}  // namespace standin
