/*
 * Binds the single "objectStorageCredsSelfSync" key, syncIntervalHours, to its holder and
 * registers it with a 24-hour default.
 */
#include "conffile/conf_file_scope_object_storage_creds_self_sync.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopeObjectStorageCredsSelfSync::CConfFileScopeObjectStorageCredsSelfSync()
    : AConfFileScope("objectStorageCredsSelfSync"), syncIntervalHours(GetSection(), "syncIntervalHours") {}

CConfFileScopeObjectStorageCredsSelfSync::~CConfFileScopeObjectStorageCredsSelfSync() = default;

void CConfFileScopeObjectStorageCredsSelfSync::RegisterParams(configparserlib::CConfigArea& area) {
  // 24 hours is one day; per the description, 0 turns the check off.
  syncIntervalHours.Register(
      area, 24ul,
      "Check for direct-to object storage credentials updates not less than every N hours (0 - disabled)",
      true);
}

}  // namespace conffile
}  // namespace wdrcommonlib
