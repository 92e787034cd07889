#pragma once

#include <string>

namespace lin {

// The running program's path from the process file system: the target of "/proc/self/exe" as the
// link states it, or "/proc/self/exe" itself when there is no such link. File-system failures other
// than a missing entry throw boost::filesystem::filesystem_error.
std::string get_self_exe_path();
// The same, converted from the locale's multibyte encoding.
std::wstring get_self_exe_wpath();

}  // namespace lin
