/*
 * Binds the three "scripts" keys to their holders and registers their defaults. Freeze and thaw
 * script failures are not ignored, and both time-outs are 600 seconds.
 */
#include "conffile/conf_file_scope_scripts.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopeScripts::CConfFileScopeScripts()
    : AConfFileScope("scripts"),
      ignoreFreezeThawFailures(GetSection(), "ignoreFreezeThawFailures"),
      timeoutPrePost(GetSection(), "timeoutPrePost"),
      timeoutFreezeThaw(GetSection(), "timeoutFreezeThaw") {}

CConfFileScopeScripts::~CConfFileScopeScripts() = default;

void CConfFileScopeScripts::RegisterParams(configparserlib::CConfigArea& area) {
  ignoreFreezeThawFailures.Register(area, false, "Ignore freeze and thaw scripts result", true);
  // 600 s is ten minutes. Both time-out holders are signed long, hence the L suffix on their
  // defaults.
  timeoutPrePost.Register(area, 600L, "Timeout for pre- and post-backup scripts, sec", true);
  timeoutFreezeThaw.Register(area, 600L, "Timeout for freeze and thaw scripts, sec", true);
}

}  // namespace conffile
}  // namespace wdrcommonlib
