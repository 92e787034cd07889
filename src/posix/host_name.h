#pragma once

#include <string>

namespace posix {

// The host's name as gethostname gives it; throws posix::errno_exc_t "Unable to get host name".
std::string get_host_name();
// The same, or empty text after the error "Failed to get hostname" with the reason on the "" log
// section; throws nothing derived from std::exception.
std::string get_host_name_safe();
// The same, or "localhost" when the name cannot be read; logs nothing, throws nothing of its own.
std::string get_host_name_or_localhost();

// The first IPv4 address the host's own name resolves to, in dotted decimal form; throws
// exc::runtime_exc_t "Failed to resolve local host address." when there is none.
std::string get_local_host_address();

}  // namespace posix
