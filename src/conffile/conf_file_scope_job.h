#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "job" of the agent configuration file: retry policy, file-level backup logging, file-system options
// of backup files, object storage polling and time-outs, retention and a debug switch. Holders are named
// after their keys and declared in construction order.
class CConfFileScopeJob : public AConfFileScope {
 public:
  CConfFileScopeJob();
  ~CConfFileScopeJob() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  CConfFileParam<unsigned long> retriesCount;
  CConfFileParam<bool> failoverNosnap;
  CConfFileParamBase<int> retriesInterval;
  CConfFileParam<bool> retryAllErrors;
  CConfFileParam<bool> enableFileBackupTracing;
  CConfFileParam<bool> enableFileBackupVerbose;
  CConfFileParam<unsigned int> blockSize;
  CConfFileParam<unsigned int> indexerMaxNestedFolders;
  CConfFileParamBase<long> useEAInode;
  CConfFileParam<unsigned long> objectStorageCredsPollingIntervalHours;
  CConfFileParam<unsigned long> dmtStorageLockRetryTimeoutMs;
  CConfFileParam<unsigned long> objectStorageEndpointTestConnectionTimeoutSec;
  CConfFileParam<unsigned long> retentionDaysBackupsCountMin;
  CConfFileParam<bool> retentionRestorePoints;
  CConfFileParam<bool> useLegacyExt;
  CConfFileParam<bool> isDeadlockTest;
  CConfFileParam<bool> runFsck;
  CConfFileParam<bool> triggerFsckForLegacyExt;
};

}  // namespace conffile
}  // namespace wdrcommonlib
