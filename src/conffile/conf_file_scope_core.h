#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "core" of the agent configuration file: where the agent's programs, sockets, logs, temporary files
// and identity file lie, log rotation, and a few service settings. Holders are named after their keys and
// declared in construction order.
class CConfFileScopeCore : public AConfFileScope {
 public:
  CConfFileScopeCore();
  ~CConfFileScopeCore() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  // The file name part of configuratorPath (after the last '/'; the whole text without one, "" after a
  // final '/'). Computed on the first successful call and kept for the rest of the process, whichever
  // scope object asks later.
  const std::string& GetConfiguratorFileName() const;

  CConfFileParamBase<std::string> agentPath;
  CConfFileParamBase<std::string> configuratorPath;
  CConfFileParamBase<std::string> managerPath;
  CConfFileParamBase<std::string> servicePath;
  CConfFileParamBase<std::string> updatedbPath;
  CConfFileParamBase<std::string> serviceSocketPath;
  CConfFileParamBase<std::string> eventsSocketPath;
  CConfFileParamBase<std::string> logsFolder;
  CConfFileParam<unsigned long> logsRotateDays;
  CConfFileParam<unsigned long> logsMaxSize;
  CConfFileParam<unsigned int> logsMaxAgesNum;
  CConfFileParamBase<std::string> agentIdPath;
  CConfFileParamBase<std::string> tempFolder;
  CConfFileParamBase<std::string> agentIdFilePath;
  CConfFileParamBase<unsigned short> publicCloudRegionsAutoUpdateHours;
  CConfFileParamBase<std::string> publicCloudRegionsLocalXmlPath;
  CConfFileParam<long> debugShiftTimeInMinutes;
  CConfFileParam<bool> logRestApiRequests;
  CConfFileParamBase<unsigned short> restApiPort;
};

}  // namespace conffile
}  // namespace wdrcommonlib
