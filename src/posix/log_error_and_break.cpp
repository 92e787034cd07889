/*
 * Sends the given text to the default log section as one error line.
 */
#include "posix/log_error_and_break.h"

#include "logging/standard_sections.h"

namespace posix {

void log_error_and_break(const std::string& text) { logging::default_section().error(text); }

}  // namespace posix
