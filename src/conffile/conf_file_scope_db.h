#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "db" of the agent configuration file: where the agent's database and its schema scripts lie.
// Holders are named after their keys and declared in construction order.
class CConfFileScopeDb : public AConfFileScope {
 public:
  CConfFileScopeDb();
  ~CConfFileScopeDb() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParamBase<std::string> path;
  CConfFileParamBase<std::string> schemePath;
  CConfFileParamBase<std::string> schemeUpgradePath;
};

}  // namespace conffile
}  // namespace wdrcommonlib
