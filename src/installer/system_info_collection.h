#pragma once

#include <string>

#include "api/linux_qd_system_info.h"
#include "apigen/api_records.h"

// The facts about the host that the system-information command reports. Lines go to "installer_lib".
namespace oskelinstaller {

// Kernel version, system type, host name, agent id, distribution, kernel flavour, virtualisation and
// the product's support, asked in that order. Any failure ends the trace as failed and carries "Failed
// to collect Linux system info"; the host name never fails it.
SLinuxQdSystemInfo CollectSystemInfo();

// The host name up to its first "."; empty, after the warning "Failed to get hostname.", when it cannot
// be read.
std::string GetHostName();
// The host name exactly as the system gives it (no name lookup); empty, after the warning "Failed to
// get FQDN.", when it cannot be read.
std::string GetFqdn();

// The service-manager type as the system-information record's system type: 0, 1 and 2 are kept, 3 to
// 5 give 0; a higher type throws "Cannot convert system service type [<type>]".
int ConvertSystemServiceType(unsigned int type);

// The system information for the API's clients. Refuses a user other than root; on this platform the
// network adapters cannot be enumerated, so it always fails, with "Failed to CollectSystemInfoPnm".
oskel_agent_api_lib::SSystemInfo CollectSystemInfoPnm();

}  // namespace oskelinstaller
