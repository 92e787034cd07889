#pragma once

#include <string>

namespace posix {

// The host's name as gethostname gives it; throws posix::errno_exc_t "Unable to get host name".
std::string get_host_name();
// The same, or empty text after the error "Failed to get hostname" with the reason on the "" log
// section; throws nothing derived from std::exception.
std::string get_host_name_safe();

}  // namespace posix
