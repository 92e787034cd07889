#pragma once

#include <string>
#include <vector>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "backup" of the agent configuration file: settings of the agent's backup jobs.
// Holders are named after their keys and declared in construction order, which differs from the
// registration order of RegisterParams.
class CConfFileScopeBackup : public AConfFileScope {
 public:
  CConfFileScopeBackup();
  ~CConfFileScopeBackup() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  // ioRateLimit through its bounded float read, then kept within 0.01 to 1.0 without a further warning.
  double GetIoRateLimit() const;

  CConfFileParamBase<int> priority;
  CConfFileParam<float> ioRateLimit;
  CConfFileParamBase<int> clusterAlign;
  CConfFileParam<bool> verboseDevEnumLogging;
  CConfFileParam<bool> verboseRepoLimitsLogging;
  CConfFileParam<unsigned long> objectStorageImmutabilityGenerationDays;
  CConfFileParam<unsigned long> performanceTierOffloadImmutabilityBufferDays;
  CConfFileParam<unsigned long> performanceTierArchivalImmutabilityBufferDays;
  CConfFileParam<unsigned long> devObjectStorageImmutabilityPeriodMinutes;
  CConfFileParam<unsigned long> devObjectStorageImmutabilityGenerationMinutes;
  CConfFileParam<unsigned long> devObjectStorageStandalonePointImmutabilityMinutes;
  CConfFileParam<bool> devDirectBackupDailyRetentionImmutabilityInMinutesEnabled;
  CConfFileParam<unsigned long> devDirectBackupDailyRetentionImmutabilityInMinutesMultiplyCoefficient;
  CConfFileParam<bool> devDirectBackupGfsImmutabilityInMinutesEnabled;
  CConfFileParam<unsigned long> devDirectBackupGfsImmutabilityInMinutesMultiplyCoefficient;
  CConfFileParam<bool> safeGetImmutabilityConfigForS3;
  CConfFileParam<bool> safeGetImmutabilityConfigForS3Compatible;
  CConfFileParam<bool> safeGetImmutabilityConfigForGoogleCloud;
  CConfFileParamBase<std::vector<std::string>> ignoreDevices;
  CConfFileParamBase<std::vector<std::string>> excludedDevFsMasks;
  CConfFileParam<bool> ignoreInactiveLvm;
  CConfFileParam<bool> ignoreGraphEnumErrors;
  CConfFileParam<bool> useIndexing;
  CConfFileParamBase<std::vector<std::string>> networkFileSystems;
  CConfFileParamBase<std::vector<std::string>> filesystemsWithoutBlockDev;
  CConfFileParamBase<std::string> bootBackupType;
  CConfFileParamBase<std::vector<std::string>> bootFreezeFileSystems;
  CConfFileParam<bool> ignoreEfiBootRecordsWarnings;
};

}  // namespace conffile
}  // namespace wdrcommonlib
