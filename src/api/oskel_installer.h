#pragma once

#include <memory>
#include <string>

#include "api/oskel_installer_api.h"

// The installer API's entry point; it hands out the other objects. Every operation that runs the
// installer program fails on this platform, which cannot find the program's own path.
class COskelInstaller : public oskel_agent_api_lib::IOskelInstaller {
 public:
  ~COskelInstaller() override;

  oskel_agent_api_lib::SSystemInfo GetSystemInfo() override;
  bool IsSystemSupported() override;
  SVersion GetToolVersion() override;
  std::shared_ptr<oskel_agent_api_lib::IPackageManager> GetPackageManager() override;
  std::shared_ptr<oskel_agent_api_lib::IService> GetService(const std::string& name) override;
  // The service "oskelservice".
  std::shared_ptr<oskel_agent_api_lib::IService> GetOskelService() override;
  std::shared_ptr<oskel_agent_api_lib::IAgentDeployer> GetAgentDeployer() override;
};
