#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "scripts" of the agent configuration file: time-outs and failure policy of the user scripts run
// around backups and snapshots. Holders are named after their keys and declared in construction order.
class CConfFileScopeScripts : public AConfFileScope {
 public:
  CConfFileScopeScripts();
  ~CConfFileScopeScripts() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<bool> ignoreFreezeThawFailures;
  CConfFileParam<long> timeoutPrePost;
  CConfFileParam<long> timeoutFreezeThaw;
};

}  // namespace conffile
}  // namespace wdrcommonlib
