#pragma once

#include <string>

// Whether a text is an IP address literal. Both read and write the calling thread's errno.
namespace io {
namespace net {

// inet_pton(AF_INET) accepts the text.
bool IsIPv4Address(const std::string& text);
// inet_pton(AF_INET6) accepts the part before the first '%'; the zone after it is not examined.
bool IsIPv6Address(const std::string& text);

}  // namespace net
}  // namespace io
