#pragma once

#include <string>
#include <vector>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "general" of the agent configuration file, the general agent settings: mount folders for file-level
// restore, FUSE, recovery media, scheduler and UI switches, certificate stores, secure-message logging, meta
// checks, the job queue, FIPS mode and the crypto provider paths. Holders are named after their keys and
// declared in construction order, which differs from the registration order of RegisterParams.
class CConfFileScopeGeneral : public AConfFileScope {
 public:
  CConfFileScopeGeneral();
  ~CConfFileScopeGeneral() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  // The current texts of cryptoProviderDir and cryptoProviderConfig.
  std::string GetCryptoProviderDir() const;
  std::string GetCryptoProviderConfig() const;
  // fipsMode through its bounded read.
  bool IsFipsMode() const;

  CConfFileParamBase<std::string> backupDisksMountFolder;
  CConfFileParamBase<std::string> backupDisksFsMountFolder;
  CConfFileParam<bool> ignoreFuseBug;
  CConfFileParamBase<std::string> customRecoveryIsoUrl;
  CConfFileParam<bool> useEmbeddedScheduler;
  CConfFileParam<bool> useRestApiUi;
  CConfFileParamBase<std::vector<std::string>> caTrustStores;
  CConfFileParam<bool> IsUnsecureLoggingEnabled;
  CConfFileParam<unsigned long> AgentManagementMaxFileNameLength;
  CConfFileParam<unsigned long> leaseTimeoutInMinutes;
  CConfFileParam<bool> MetaCheckerEnabled;
  CConfFileParamBase<std::string> MetaCheckerCheckFakeRule;
  CConfFileParam<bool> FailSessionIfMetaInconsistentNewRepos;
  CConfFileParam<unsigned long> JobQueueCapacity;
  CConfFileParam<bool> forceHealthCheckEnabled;
  CConfFileParam<bool> fipsMode;
  CConfFileParamBase<std::string> cryptoProviderDir;
  CConfFileParamBase<std::string> cryptoProviderConfig;
};

}  // namespace conffile
}  // namespace wdrcommonlib
