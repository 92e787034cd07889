#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "policySelfSync" of the agent configuration file: how often the agent checks for configuration
// updates, when it runs the catch-all discovery, and where policy scripts lie. Holders are named after their
// keys and declared in construction order.
class CConfFileScopePolicySelfSync : public AConfFileScope {
 public:
  CConfFileScopePolicySelfSync();
  ~CConfFileScopePolicySelfSync() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<unsigned long> jobInterval;
  CConfFileParam<unsigned long> scheduleInterval;
  CConfFileParam<unsigned long> discoveryInterval;
  CConfFileParam<long> catchAllDiscoveryStartTimeMin;
  CConfFileParamBase<std::string> scriptsDirectory;
  CConfFileParam<bool> enabled;
};

}  // namespace conffile
}  // namespace wdrcommonlib
