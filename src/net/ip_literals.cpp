/*
 * Asks inet_pton whether a text is an address of a given family, writing into a buffer large
 * enough for an IPv6 address.
 */
#include "net/ip_literals.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>

namespace io {
namespace net {

namespace {

bool IsLiteral(int family, const std::string& text) {
  unsigned char bytes[sizeof(in6_addr)];
  // errno is cleared first so that a value left by an earlier call does not fail the check;
  // success needs a positive result and an untouched errno.
  errno = 0;
  const int rc = inet_pton(family, text.c_str(), bytes);
  return rc > 0 && errno == 0;
}

}  // namespace

bool IsIPv4Address(const std::string& text) { return IsLiteral(AF_INET, text); }

// A text without '%' is checked whole, since find gives npos and substr then keeps everything.
bool IsIPv6Address(const std::string& text) { return IsLiteral(AF_INET6, text.substr(0, text.find('%'))); }

}  // namespace net
}  // namespace io
