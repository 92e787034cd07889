#include "fs/files_access_check.h"

#include "options/common_lib_ctx.h"

namespace util {

void fs_check_files_access(const util::str_t& path) { CCommonLibCtx::Instance()->CheckFilesAccess(path); }

}  // namespace util
