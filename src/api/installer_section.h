#pragma once

#include "logging/log_section.h"

namespace oskelinstaller {

// The log section "installer", built during static initialisation: main and the command-line object
// of the program write on it, and so do the API client and the exception-document reader of this
// folder, which lies below the program. One object for all of them.
logging::log_section_t& installer_section();

}  // namespace oskelinstaller
