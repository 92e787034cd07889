#pragma once

// Second names for a file of a directory open as a descriptor: a hard link where the file system allows
// one, a copy with the file's mode, times and (as root) owner where it does not.

#include <string>

namespace standin {

// Copies the file, symbolic link or FIFO `fromName` of `fromDirectory` to `toName` in `toDirectory`,
// replacing what is there, with its mode, its times and, as root, its owner. The copy is made under the
// new name `temporary` beside the target (which must not exist; the caller clears it should a kill
// leave the copy behind), flushed to disk and renamed into place. False with `reason` set when it
// cannot.
bool CopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
            const std::string& temporary, std::string& reason);
// Gives `fromName` of `fromDirectory` the new name `toName` in `toDirectory` too: a hard link, or, where
// the two lie on different file systems or the file system has no hard links, a copy (CopyAt, under
// the temporary name `temporary`). False with `reason` set when it cannot.
bool LinkOrCopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
                  const std::string& temporary, std::string& reason);

}  // namespace standin
