/*
 * Creates the service manager and reports its kind. Both calls trace a "Resolving service type."
 * step on the servicemgr section, and both always answer with the Solaris manager. Status values
 * map to fixed texts.
 */
#include "servicemgrlib/service_manager.h"

#include "exc/not_impl_exc.h"
#include "exc/runtime_exc.h"
#include "logging/trace.h"
#include "servicemgrlib/servicemgr_section.h"
#include "servicemgrlib/sun_service_manager.h"
#include "text/system_root.h"

namespace servicemgrlib {

namespace {

const int kSolarisServiceManagerType = 3;

void ResolveServiceType() {
  logging::trace_t trace(servicemgr_section(), "Resolving service type.");
  trace.succeeded();
}

}  // namespace

std::string ServiceStatusToString(EServiceStatus status) {
  switch (status) {
    case EServiceStatus::Starting:
      return "Starting";
    case EServiceStatus::Running:
      return "Running";
    case EServiceStatus::Stopping:
      return "Stopping";
    case EServiceStatus::Stopped:
      return "Stoped";
    case EServiceStatus::Exited:
      return "Exited";
  }
  // Reached only by a value outside the five enumerators, such as static_cast<EServiceStatus>(7),
  // whose number goes into the message.
  throw exc::runtime_exc_t("Unable to convert service status [%1] to string",
                           static_cast<std::int32_t>(status));
}

std::vector<std::string> IServiceManager::ListServices() {
  // The default for implementations that do not override it.
  throw exc::CNotImplExc("IServiceManager", "ListServices");
}

std::shared_ptr<IServiceManager> CreateServiceManager() {
  ResolveServiceType();
  return std::make_shared<CSunServiceManager>(util::system_path("/usr/sbin/svcadm"));
}

int GetServiceManagerType() {
  ResolveServiceType();
  return kSolarisServiceManagerType;
}

}  // namespace servicemgrlib
