#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "objectStorageCredsSelfSync" of the agent configuration file: how often direct-to-object-storage
// credentials are checked for updates. Holders are named after their keys and declared in construction order.
class CConfFileScopeObjectStorageCredsSelfSync : public AConfFileScope {
 public:
  CConfFileScopeObjectStorageCredsSelfSync();
  ~CConfFileScopeObjectStorageCredsSelfSync() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<unsigned long> syncIntervalHours;
};

}  // namespace conffile
}  // namespace wdrcommonlib
