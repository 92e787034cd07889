/*
 * CheckAccess ignores the path and returns, so nothing is ever refused.
 */
#include "fs/files_access_permissions.h"

namespace security {

void CUnrestrictedFilesAccessPermissions::CheckAccess(const util::str_t&) {}

}  // namespace security
