#pragma once

#include "logging/log_section.h"

namespace posixsysteminfolib {

// The log section "posix_system_info" of the system-information code, built during static
// initialisation.
logging::log_section_t& system_info_section();

}  // namespace posixsysteminfolib
