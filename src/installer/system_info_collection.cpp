/*
 * Gathers the host facts for the Linux system-information record and for the API's system
 * information. CollectSystemInfo fills its record one field at a time from the system-info
 * library, the service manager, the agent id and the product object, using GetHostName and
 * ConvertSystemServiceType along the way. Any exception it meets is rethrown under one message.
 * GetHostName and GetFqdn catch a failed read, warn and return an empty name. CollectSystemInfoPnm
 * checks for root before it does anything else.
 */
#include "installer/system_info_collection.h"

#include <unistd.h>

#include <exception>

#include "conffile/conf_file_agent_id.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/installer_lib_section.h"
#include "installer/oskel_product.h"
#include "logging/trace.h"
#include "net/network_adapter_configuration.h"
#include "posix/host_name.h"
#include "posix/user_info.h"
#include "posixsysteminfolib/distribution_detector.h"
#include "posixsysteminfolib/system_info.h"
#include "servicemgrlib/service_manager.h"

namespace oskelinstaller {

SLinuxQdSystemInfo CollectSystemInfo() {
  // Made before the try, so that the catch can still end it as failed.
  logging::trace_t trace(installer_lib_section(), "Collecting system info.");
  try {
    SLinuxQdSystemInfo info;
    // The first question also makes the platform detect the distribution once (uname).
    info.KernelVersion = posixsysteminfolib::GetKernelVersion();
    // The cast lets ConvertSystemServiceType's range check see the type; a type of 6 or above
    // throws and fails the whole collection.
    info.SystemType =
        ConvertSystemServiceType(static_cast<unsigned int>(servicemgrlib::GetServiceManagerType()));
    info.ComputerName = GetHostName();
    info.OsPlatform = 100;
    info.BiosUuid = wdrcommonlib::GetAgentId();
    info.DistrInfo = *posixsysteminfolib::system::CDistributionDetector::GetDistributionInfo();
    info.KernelFlavour = posixsysteminfolib::GetKernelFlavour();
    info.SystemIsVirtual = posixsysteminfolib::IsSystemVirtual();

    const boost::shared_ptr<IOskelProduct> product = CreateOskelProduct();
    info.IsSupported = product->IsSystemSupported();
    // Packages are asked for only on a supported system; otherwise DeployingInfo keeps its
    // default.
    if (info.IsSupported) info.DeployingInfo = product->GetPackagesForInstall();
    trace.succeeded();
    return info;
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace("Failed to collect Linux system info", e);
  }
}

std::string GetHostName() {
  logging::trace_t trace(installer_lib_section(), "Getting hostname.");
  std::string name;
  try {
    name = posix::get_host_name();
    // E.g. "build01.corp.local" becomes "build01"; a name without a dot is kept whole.
    const std::string::size_type dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    installer_lib_section().info_fmt1("Hostname: [%1]", name);
  } catch (const std::exception& e) {
    installer_lib_section().warning_with_exception("Failed to get hostname.", e);
    name.clear();
  }
  // Marked succeeded even after a failure, which shows only as the warning and the empty name.
  trace.succeeded();
  return name;
}

std::string GetFqdn() {
  // "fgdn" is the text the log has always shown.
  logging::trace_t trace(installer_lib_section(), "Getting fgdn.");
  std::string name;
  try {
    name = posix::get_host_name();
    installer_lib_section().info_fmt1("FQDN: [%1]", name);
  } catch (const std::exception& e) {
    installer_lib_section().warning_with_exception("Failed to get FQDN.", e);
    name.clear();
  }
  trace.succeeded();
  return name;
}

int ConvertSystemServiceType(unsigned int type) {
  // By service-manager type 0 to 5; only the first three have a system type of their own.
  static const int kSystemTypes[] = {0, 1, 2, 0, 0, 0};
  // The table has six entries, so 6 and above throw; e.g. 4 reads kSystemTypes[4], which is 0.
  if (type >= sizeof kSystemTypes / sizeof kSystemTypes[0]) {
    throw exc::runtime_exc_t("Cannot convert system service type [%1]", type);
  }
  return kSystemTypes[type];
}

oskel_agent_api_lib::SSystemInfo CollectSystemInfoPnm() {
  try {
    // Made inside the try, so it is gone before the catch runs and is never marked failed.
    logging::trace_t trace(installer_lib_section(), "Collecting system info.");
    oskel_agent_api_lib::SSystemInfo info;
    if (posix::CUserInfo::GetCurrentUser().GetId() != 0) {
      throw exc::runtime_exc_t("Unable to collect system information under non-root account.");
    }
    // Not implemented on this platform: the enumeration throws, so nothing below it runs here.
    const std::vector<netadapterlib::CNetworkAdapterConfiguration> adapters =
        netadapterlib::CNetworkAdapterConfiguration::EnumAllAdapters();
    (void)adapters;
    trace.succeeded();
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to CollectSystemInfoPnm", e);
  }
}

}  // namespace oskelinstaller
