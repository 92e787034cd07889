#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "api/linux_qd_package_deploying_info.h"
#include "posix/proc_info.h"

namespace oskelinstaller {

// The installer's view of the agent it installs. Its operations write no log lines of their own; a
// failure of the platform below carries the operation's own trace entry.
class IOskelProduct {
 public:
  virtual ~IOskelProduct() = default;
  virtual std::string GetProductName() const = 0;
  virtual bool IsSystemSupported() const = 0;
  virtual bool IsInstallSupported() const = 0;
  virtual void Uninstall(bool flag) = 0;
  virtual SLinuxQdPackageDeployingInfo GetPackagesForInstall() const = 0;
};

// The agent for Oracle Solaris, the one product of this build.
class CTRXProduct : public IOskelProduct {
 public:
  CTRXProduct();
  ~CTRXProduct() override;

  // "Oskel Agent for Oracle Solaris".
  std::string GetProductName() const override;
  // Oracle Solaris (OS type 14) and AIX (15).
  bool IsSystemSupported() const override;
  // The distribution's version is 10.0.0.0 or later.
  bool IsInstallSupported() const override;
  // Not implemented: always throws exc::CNotImplExc.
  void Uninstall(bool flag) override;
  // A default record: no packages, nothing supported.
  SLinuxQdPackageDeployingInfo GetPackagesForInstall() const override;
};

// A new product on every call.
boost::shared_ptr<IOskelProduct> CreateOskelProduct();

// Throws "This OS version is not supported." when the product does not support this system.
void EnsureSystemSupported(const IOskelProduct& product);

// Whether `which` finds the utility: false, with nothing logged, when it prints nothing; false with
// the info line "Utility [<name>] is not found." when the lookup fails. Never throws for a failed
// lookup.
bool IsUtilityAvailable(const std::string& name);

// The processes of /proc whose command line holds one of the names as a whole word, in the order of
// the walk. A process that vanishes or cannot be read is skipped (a failure for one process is
// logged); a failure of the walk itself carries "Failed to iterate /proc. File system error: <what>".
std::vector<posix::proc::process_info_ptr_t> FindProcessesByName(const std::vector<std::string>& names);

}  // namespace oskelinstaller
