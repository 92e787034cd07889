#pragma once

#include <string>

namespace posix {

// The running program's path as the process file system states it: the target of the link at
// `link_path` ("/proc/self/exe" for the program itself) exactly as the link gives it, a relative
// target unchanged; `link_path` itself when it is not a link or does not exist. File-system failures
// other than a missing entry throw boost::filesystem::filesystem_error.
std::string read_self_exe_link(const std::string& link_path);

}  // namespace posix
