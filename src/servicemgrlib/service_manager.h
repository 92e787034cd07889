#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace servicemgrlib {

enum class EServiceStatus : std::int32_t {
  Starting = 0,
  Running = 1,
  Stopping = 2,
  Stopped = 3,
  Exited = 4,
};

// "Starting", "Running", "Stopping", "Stoped" (sic: the text callers already compare with), "Exited";
// any other value throws.
std::string ServiceStatusToString(EServiceStatus status);

// The operations of a service manager. An operation that an implementation does not provide throws
// exc::CNotImplExc.
class IServiceManager {
 public:
  virtual ~IServiceManager() = default;
  virtual void Enable(const std::string& serviceName) = 0;
  virtual void Disable(const std::string& serviceName) = 0;
  // Return once the service manager has accepted the request; the service's state is not awaited.
  virtual void Start(const std::string& serviceName) = 0;
  virtual void Stop(const std::string& serviceName) = 0;
  virtual void Restart(const std::string& serviceName) = 0;
  virtual void Reload(const std::string& serviceName) = 0;
  virtual bool IsRunning(const std::string& serviceName) = 0;
  virtual EServiceStatus GetStatus(const std::string& serviceName) = 0;
  virtual std::vector<std::string> ListServices();
};

// A new Solaris service manager driving "/usr/sbin/svcadm"; every call makes a new object.
std::shared_ptr<IServiceManager> CreateServiceManager();
// The kind of service manager: 3, the Solaris service management facility, the only one known here.
int GetServiceManagerType();

}  // namespace servicemgrlib
