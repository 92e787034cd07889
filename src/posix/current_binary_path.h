#pragma once

#include <string>

namespace posix {

// The absolute, resolved path of the binary that holds this code, as the dynamic loader recorded it
// (dladdr), with links resolved (realpath). When it cannot be resolved, an absolute recorded name is
// returned unchanged; a relative one (the loader records the main program under the name it was
// started by) is never resolved against the current directory: the process file system's
// "/proc/self/exe" is taken instead. Throws errno_exc_t "Failed to get current binary path" when the
// loader knows no binary, exc::runtime_exc_t "Retrieved empty module path" when it has no name.
std::string get_current_binary_path();

namespace detail {
// The steps after the loader's answer, for a given recorded name.
std::string resolve_binary_path(const std::string& recorded_name);
}  // namespace detail

}  // namespace posix
