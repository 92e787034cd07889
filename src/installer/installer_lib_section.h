#pragma once

#include "logging/log_section.h"

namespace oskelinstaller {

// The log section "installer_lib", built during static initialisation: the installer's library code
// (facade, package installer, product, deployers, deployment utilities, process runner, operation
// status) writes on it. Its lines show "installer" since section names are cut to nine characters.
logging::log_section_t& installer_lib_section();

}  // namespace oskelinstaller
