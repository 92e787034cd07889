#pragma once

#include <string>

namespace wdrcommonlib {
namespace conffile {

// Copies the regular file at `source` (a link there is followed, as the reader follows it) to `target`:
// the copy gets the source's bytes, owner, group and mode. It is written as a private new file beside
// the target and renamed over it, so a symbolic link planted at the target is replaced, not written
// through, and the copy is never readable by more users than the source while it is written.
void WriteBackupCopy(const std::string& source, const std::string& target);

}  // namespace conffile
}  // namespace wdrcommonlib
