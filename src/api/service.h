#pragma once

#include <memory>
#include <string>

#include "api/oskel_installer_api.h"

namespace servicemgrlib {
class IServiceManager;
}  // namespace servicemgrlib

// A system service, driven through the system's service manager. Construction asks the manager for the
// service's status to prove that it exists, and fails with "Service [<name>] not found in the system"
// when it cannot.
class CService : public oskel_agent_api_lib::IService {
 public:
  explicit CService(const std::string& name);
  // With the given manager in place of the system's.
  CService(const std::string& name, const std::shared_ptr<servicemgrlib::IServiceManager>& manager);
  ~CService() override;

  std::string GetName() override;
  // A status other than 0 to 4 fails with "Cannot convert system service status [<value>]".
  oskel_agent_api_lib::EServiceStatus GetStatus() override;
  void Start() override;
  void Stop() override;

 private:
  std::string m_name;
  std::shared_ptr<servicemgrlib::IServiceManager> m_manager;
};
