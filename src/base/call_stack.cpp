/*
 * Call-stack capture for this platform, which captures no frames.
 */
#include "base/call_stack.h"

namespace posix {

std::vector<std::string> get_call_stack() { return {}; }

}  // namespace posix
