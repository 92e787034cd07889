#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "servicemgrlib/service_manager.h"

namespace servicemgrlib {

// One run of a command.
struct SCommandResult {
  std::int32_t exitCode = 0;
  std::string out;
  std::string err;
};

// Runs `path` with `args` to its end and collects both output streams. With `throwOnFailure` a
// non-zero exit code throws "Failed to run command [<path> <args>], error code [N], error [<stderr>].";
// without it the result carries the code. Each stream is read up to
// posixsysteminfolib::kToolAnswerBytes: a longer one throws "The standard output (or error) of command
// [<path> <args>] is longer than [N] bytes." whatever the exit code and `throwOnFailure`, and costs no
// more memory than the bound.
SCommandResult RunCommand(const std::string& path, const std::vector<std::string>& args, bool throwOnFailure);

// The Solaris service management facility, driven through svcadm: only Start (enable) and Stop
// (disable) are provided. Holds no mutable state, so one object may serve several threads.
class CSunServiceManager : public IServiceManager {
 public:
  explicit CSunServiceManager(const std::string& svcadmPath);

  void Enable(const std::string& serviceName) override;
  void Disable(const std::string& serviceName) override;
  void Start(const std::string& serviceName) override;
  void Stop(const std::string& serviceName) override;
  void Restart(const std::string& serviceName) override;
  void Reload(const std::string& serviceName) override;
  bool IsRunning(const std::string& serviceName) override;
  EServiceStatus GetStatus(const std::string& serviceName) override;
  std::vector<std::string> ListServices() override;

  const std::string& GetSvcadmPath() const;

 private:
  const std::string m_svcadmPath;
};

}  // namespace servicemgrlib
