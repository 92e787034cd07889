#pragma once

#include "text/str.h"

namespace util {

// The one place where the file helpers reach up to the process context: asks it whether a file
// operation may touch the path. A refusal is the context's exception and ends the operation.
void fs_check_files_access(const util::str_t& path);

}  // namespace util
