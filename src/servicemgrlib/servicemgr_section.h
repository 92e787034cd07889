#pragma once

#include "logging/log_section.h"

namespace servicemgrlib {

// The log section "servicemgr", built during static initialisation.
logging::log_section_t& servicemgr_section();

}  // namespace servicemgrlib
