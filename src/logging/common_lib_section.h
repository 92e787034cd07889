#pragma once

#include "logging/log_section.h"

namespace logging {

// The common library's own section, "wdrcommonlib" (its lines show the first nine letters). Built
// during static initialisation like the standard sections.
log_section_t& common_lib_section();

}  // namespace logging
