#pragma once

#include <string>

namespace posix {

// Reports a condition that should never happen: `text` as one error line on the "" log section.
// Nothing else happens; the caller goes on (usually to throw).
void log_error_and_break(const std::string& text);

}  // namespace posix
