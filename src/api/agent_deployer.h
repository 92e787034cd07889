#pragma once

#include <string>

#include "api/oskel_installer_api.h"

// The installer API's agent operations. Driver version and installation state are not available;
// uninstalling is left to the installer's own command line.
class CAgentDeployer : public oskel_agent_api_lib::IAgentDeployer {
 public:
  ~CAgentDeployer() override;

  SVersion GetAgentVersion() override;
  oskel_agent_api_lib::SDriverVersion GetDriverVersion() const override;
  bool IsProductSupportSystem(const std::string& packagesIndexFile) override;
  oskel_agent_api_lib::SInstallInfo GetInstallInfo(const std::string& packagesIndexFile) override;
  bool IsProductInstalled() const override;
  void Uninstall() override;
};
