#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "agentMgmnt" of the agent configuration file: settings of the agent when the central backup server
// manages it. Holders are named after their keys and declared in construction order.
class CConfFileScopeAgentMgmnt : public AConfFileScope {
 public:
  CConfFileScopeAgentMgmnt();
  ~CConfFileScopeAgentMgmnt() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<unsigned long> maxFileNameLength;
  CConfFileParam<bool> restrictKsrPolling;
};

}  // namespace conffile
}  // namespace wdrcommonlib
