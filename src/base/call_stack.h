#pragma once

#include <string>
#include <vector>

namespace posix {

// The frames of the calling thread's stack, innermost first. No frames are captured on this
// platform, so the result is always empty and an exception's stack section is "Stack:" alone.
std::vector<std::string> get_call_stack();

}  // namespace posix
