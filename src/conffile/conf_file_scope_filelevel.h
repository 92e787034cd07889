#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "filelevel" of the agent configuration file: sizing of backup files, extended attributes, warning
// levels, resumable backups, flushing, sync files, root recursion and the fuse3 library of file-level
// restores. Holders are named after their keys and declared in construction order.
class CConfFileScopeFilelevel : public AConfFileScope {
 public:
  CConfFileScopeFilelevel();
  ~CConfFileScopeFilelevel() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<unsigned long> AddSpaceIfZero;
  CConfFileParam<unsigned long> StorageDeviceSize;
  CConfFileParam<bool> xattrBackup;
  CConfFileParamBase<long> xattrWarnings;
  CConfFileParamBase<long> skippedFilesWarnings;
  CConfFileParam<bool> resumeBackup;
  CConfFileParam<unsigned int> flushIntervalMinutes;
  CConfFileParam<unsigned int> syncFilesCreationThresholdMBytes;
  CConfFileParam<bool> rootRecursion;
  CConfFileParamBase<std::string> fuse3Path;
};

}  // namespace conffile
}  // namespace wdrcommonlib
