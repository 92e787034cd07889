#pragma once

#include "logging/log_section.h"

namespace configparserlib {

// The configuration library's log section "configparser", built during static initialisation.
logging::log_section_t& configparser_section();

}  // namespace configparserlib
