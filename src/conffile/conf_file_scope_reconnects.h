#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "reconnects" of the agent configuration file: whether lost connections are re-established, how
// often and for how long. Holders are named after their keys and declared in construction order.
class CConfFileScopeReconnects : public AConfFileScope {
 public:
  CConfFileScopeReconnects();
  ~CConfFileScopeReconnects() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<bool> enabled;
  CConfFileParam<unsigned long> attemptInterval;
  CConfFileParam<unsigned long> overallTimeout;
};

}  // namespace conffile
}  // namespace wdrcommonlib
