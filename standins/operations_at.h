#pragma once

// Steps on the name of a file in a directory open as a descriptor: examining, opening, making and
// removing it, giving it a mode and an owner, listing, reading and writing it. Each acts on what the
// descriptor names and never follows a link at the name, so a link swapped in between a check and a
// change is never followed. How a stand-in comes to hold the directory (from the system root, never
// leaving it) is beneath_root.h's.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "descriptor.h"

namespace standin {

// The status of `name` in `directory` (lstat): false when it is not there (NotThere); any other failure
// throws Failure (status 1) naming `shown`.
bool ExamineAt(int directory, const std::string& name, struct stat& info, const std::string& shown);
// Opens `name` in `directory` itself, never a link's target, with `flags` (O_PATH, O_RDONLY, ...) and
// O_NOFOLLOW | O_CLOEXEC. False when it is not there; any other failure throws Failure naming `shown`.
// A link there opens as the link itself with O_PATH, and fails (ELOOP) otherwise.
bool OpenAt(int directory, const std::string& name, int flags, Descriptor& opened, const std::string& shown);

// The folder `relative` ("install/sub") of `directory`, made with its missing parents (mode 0755) when
// it is not there, open (O_PATH), never through a link; `shown` is `directory` for messages. Throws
// Failure (status 1) when it cannot be made or opened.
Descriptor MakeFoldersAt(int directory, const std::string& relative, const std::string& shown);

// Gives the file open as `fd` (an O_PATH descriptor too) the owner `uid`:`gid` (either -1: that one is
// kept) and, with `setMode`, the mode `mode`, each only where it differs. The owner goes first: a change
// of owner clears the set-id bits of the mode. The mode is given to what `fd` names (fchmodat2 on the
// descriptor, or, where the kernel lacks it, its /proc/self/fd link once that is seen to lead to the same
// file) and read back: a mode that did not
// take fails as a refused change does. Whether it changed anything; throws Failure (status 1) naming
// `shown` and the owner or mode it could not give.
bool GiveModeAndOwner(int fd, const std::string& shown, uid_t uid, gid_t gid, bool setMode, mode_t mode);
// The same with the mode `mode` and, when this process runs as root, the owner `uid`:`gid`: any other
// user cannot give its files away, and they stay its own.
bool TakeOnModeAndOwner(int fd, const std::string& shown, mode_t mode, uid_t uid, gid_t gid);
// Called with the path shown once a file is open and examined and something of its mode or owner is to
// change, before the change; none (nullptr) by default. The tests pause a command there (test_hooks.h).
using BeforeChangeHook = void (*)(const std::string& shown);
void SetBeforeModeOrOwnerChange(BeforeChangeHook hook);

// The names in the directory open as `directory` (O_PATH will do), without "." and "..". Throws Failure
// (status 1) naming `shown` when it cannot be listed whole.
std::vector<std::string> ListDirectoryAt(int directory, const std::string& shown);
// Reads the file `name` of `directory`, never through a link: false when it is not there; a link, or a
// failure to open or read it, throws Failure (status 1) naming `shown`.
bool ReadFileAt(int directory, const std::string& name, std::string& content, const std::string& shown);
// Writes `name` in `directory` through a new file of a random name beside it, renamed into place.
void WriteFileAtomicAt(int directory, const std::string& name, const std::string& content, mode_t mode,
                       const std::string& shown);
// Removes `name` of `directory` with all it holds, never following a link; nothing there is nothing to
// remove. False with `reason` naming the first entry that could not be removed (the rest is still
// tried).
bool RemoveTreeAt(int directory, const std::string& name, const std::string& shown, std::string& reason);

}  // namespace standin
