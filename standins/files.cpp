/*
 * Reads, examines, lists and writes files by plain paths. A missing path becomes a false or empty
 * result, and any other error becomes a Failure with status 1. ReadFileOrFail builds on ReadFile,
 * and Examine and IsReadable use NotThere to sort "not there" from real errors. ListDirectory and
 * WriteFileAtomic open the directory here and hand its descriptor to the "At" helpers.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor.h"
#include "failure.h"
#include "operations_at.h"
#include "paths.h"

namespace standin {

bool ReadFile(const std::string& path, std::string& content) {
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // Only ENOENT counts as missing here: a parent that is not a directory (ENOTDIR) fails with
    // status 1, unlike in Examine.
    if (errno == ENOENT) return false;
    throw Failure(1, "cannot open " + path + ": " + ErrnoText());
  }
  const int error = ReadWhole(fd.get(), content);
  if (error != 0) throw Failure(1, "cannot read " + path + ": " + ErrnoText(error));
  return true;
}

std::string ReadFileOrFail(const std::string& path) {
  std::string content;
  // Turns a missing file into a Failure whose text matches what strerror gives for ENOENT.
  if (!ReadFile(path, content)) throw Failure(1, "cannot open " + path + ": No such file or directory");
  return content;
}

bool NotThere(int error) { return error == ENOENT || error == ENOTDIR; }

bool Examine(const std::string& path, struct stat& info, bool follow) {
  if (!follow) return ExamineAt(AT_FDCWD, path, info, path);
  if (stat(path.c_str(), &info) == 0) return true;
  if (NotThere(errno)) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

bool IsReadable(const std::string& path) {
  // access checks with the real user and group ids, not the effective ones.
  if (access(path.c_str(), R_OK) == 0) return true;
  // A path that is there but may not be read (EACCES) gives false, like one that is not there.
  if (NotThere(errno) || errno == EACCES) return false;
  throw Failure(1, "cannot examine " + path + ": " + ErrnoText());
}

std::vector<std::string> ListDirectory(const std::string& path) {
  const Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    const int error = errno;
    struct stat info;
    // ENOTDIR also tells of `path` itself when it is a file: only a missing parent means it is not there.
    if (error == ENOENT || (error == ENOTDIR && !Examine(path, info))) return {};
    throw Failure(1, "cannot list " + path + ": " + ErrnoText(error));
  }
  return ListDirectoryAt(folder.get(), path);
}

void WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) {
  // O_PATH opens the directory only to name it for the "At" call; reading it is never needed.
  const Descriptor folder(open(DirName(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) throw Failure(1, "cannot create a temporary file for " + path + ": " + ErrnoText());
  WriteFileAtomicAt(folder.get(), BaseName(path), content, mode, path);
}

const char* FileKind(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "of an unknown kind";
}

}  // namespace standin
