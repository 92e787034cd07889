#pragma once

#include "text/str.h"

namespace util {

// The one seam through which the file layers ask whether a file operation may touch a path: the POSIX
// files and the file helpers call it before they touch the path. A refusal is an exception that ends
// the operation.
//
// The check itself belongs to the process context (CCommonLibCtx, options/common_lib_ctx.h), which sits
// above the file layers: the context fills this hook when it is made. Until then no check has been
// installed and every path is allowed, as the context's own default permissions allow every path.
void fs_check_files_access(const util::str_t& path);

using files_access_check_t = void (*)(const util::str_t& path);
void fs_set_files_access_check(files_access_check_t check);

}  // namespace util
