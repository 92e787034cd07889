/*
 * Models a TCP endpoint as a host text, a port and a connect address, and converts endpoints to
 * and from "host:port" text, one at a time and in lists. Construction turns an IPv4 literal host
 * into its IPv4-mapped IPv6 text through inet_pton and inet_ntop. Parse splits off the port at the
 * last colon and checks it through ParsePort. The list helpers call Parse or the constructor per
 * element and keep the input order. Equality and ordering use only the host text and the port, and
 * MoveEndpointToFront and AreAllEndpointsEqual rely on that equality.
 */
#include "net/network_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "net/ip_literals.h"
#include "text/format_text.h"
#include "text/number_parsing.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace io {
namespace net {

namespace {

const long kMaxPort = 65535;

[[noreturn]] void ThrowSystemError() {
  // inet_pton returns 0 for malformed text without setting errno, so EINVAL is used when errno is
  // 0, e.g. for "10.0.0".
  const int error = errno != 0 ? errno : EINVAL;
  throw boost::system::system_error(boost::system::error_code(error, boost::system::system_category()));
}

// A text without a number keeps the number reader's message; anything else that is not a plain
// decimal port is refused whole rather than cut to some other port.
int32_t ParsePort(const std::string& text) {
  // The number reader runs first, so a text it cannot read fails with its own message. The digit
  // check then refuses signs and blanks: "-1" and "+80" fail, as does "70000" by value.
  const long value = util::string_to_long(text);
  const bool digits_only = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits_only || value > kMaxPort) {
    throw exc::runtime_exc_t("Invalid endpoint port [%1].", text);
  }
  return static_cast<int32_t>(value);
}

}  // namespace

CNetworkEndpoint::CNetworkEndpoint() : m_port(0) {}

CNetworkEndpoint::CNetworkEndpoint(const std::string& host, int32_t port)
    : m_address(host), m_host(host), m_port(port) {
  if (IsIPv4Address(m_address)) {
    m_address = ToIPv4MappedAddress(m_address);
  }
}

const std::string& CNetworkEndpoint::GetAddress() const { return m_address; }

const std::string& CNetworkEndpoint::GetHost() const { return m_host; }

int32_t CNetworkEndpoint::GetPort() const { return m_port; }

void CNetworkEndpoint::SetPort(int32_t port) { m_port = port; }

// Both parts must be default: host "" with port 5, or any host with port 0, is not empty.
bool CNetworkEndpoint::IsEmpty() const { return m_host.empty() && m_port == 0; }

bool CNetworkEndpoint::operator==(const CNetworkEndpoint& other) const {
  return m_port == other.m_port && m_host == other.m_host;
}

bool CNetworkEndpoint::operator!=(const CNetworkEndpoint& other) const { return !(*this == other); }

bool CNetworkEndpoint::operator<(const CNetworkEndpoint& other) const {
  // Orders by host text, then port, which agrees with operator==, so the two can key ordered
  // containers; "b:1" sorts after "a:9".
  const int order = m_host.compare(other.m_host);
  return order != 0 ? order < 0 : m_port < other.m_port;
}

std::string CNetworkEndpoint::ToString() const {
  return util::format_text(IsIPv6Address(m_host) ? "[%1]:%2" : "%1:%2", m_host, std::to_string(m_port));
}

CNetworkEndpoint CNetworkEndpoint::Parse(const std::string& text) {
  try {
    std::vector<std::string> parts;
    util::split(text, ':', parts, true);
    // A text without any colon, such as "example.org", yields one part and is refused.
    if (parts.size() < 2) {
      throw exc::runtime_exc_t("Invalid endpoint string format.");
    }
    // With exactly one colon the host is taken as is, with no literal check, e.g.
    // "example.org:8080".
    if (parts.size() == 2) {
      return CNetworkEndpoint(parts[0], ParsePort(parts[1]));
    }
    // More colons mean an IPv6 host: the last colon splits off the port and brackets are trimmed,
    // so "[::1]:443" and "::1:443" both give host "::1" and port 443.
    const std::string::size_type last_colon = text.rfind(':');
    const std::string host = util::trim(text.substr(0, last_colon), "[]");
    if (!IsIPv6Address(host)) {
      throw exc::runtime_exc_t("[%1] is not a valid IPv6 address", host);
    }
    return CNetworkEndpoint(host, ParsePort(text.substr(last_colon + 1)));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse IP endpoint string: [%1].", text, e);
  }
}

std::string EndpointsToString(const std::vector<CNetworkEndpoint>& endpoints) {
  std::vector<std::string> texts;
  texts.reserve(endpoints.size());
  for (const CNetworkEndpoint& endpoint : endpoints) {
    texts.push_back(endpoint.ToString());
  }
  return util::join(texts, "; ");
}

std::vector<CNetworkEndpoint> MakeEndpoints(const std::vector<std::string>& hosts, int32_t port) {
  std::vector<CNetworkEndpoint> endpoints;
  endpoints.reserve(hosts.size());
  for (const std::string& host : hosts) {
    endpoints.emplace_back(host, port);
  }
  return endpoints;
}

std::vector<CNetworkEndpoint> ParseEndpoints(const std::vector<std::string>& texts) {
  std::vector<CNetworkEndpoint> endpoints;
  endpoints.reserve(texts.size());
  for (const std::string& text : texts) {
    // The first text that fails to parse ends the call with Parse's exception; no partial list is
    // returned.
    endpoints.push_back(CNetworkEndpoint::Parse(text));
  }
  return endpoints;
}

std::vector<CNetworkEndpoint> ParseEndpointList(const std::string& text) {
  std::vector<CNetworkEndpoint> endpoints;
  std::string::size_type position = 0;
  // Each ';' closes one piece and position moves past it, so "a:1; b:2" yields "a:1" and " b:2",
  // trimmed to "b:2".
  for (std::string::size_type separator = text.find(';', position); separator != std::string::npos;
       separator = text.find(';', position)) {
    endpoints.push_back(
        CNetworkEndpoint::Parse(util::trim(text.substr(position, separator - position), " ")));
    position = separator + 1;
  }
  // This is the text after the last ';', or the whole text when there is none. Only an exactly
  // empty rest is skipped: in "a:1; " the rest is a blank, which trims to "", and Parse fails on
  // it.
  const std::string rest = text.substr(position);
  if (!rest.empty()) {
    endpoints.push_back(CNetworkEndpoint::Parse(util::trim(rest, " ")));
  }
  return endpoints;
}

void MoveEndpointToFront(std::vector<CNetworkEndpoint>& endpoints, const CNetworkEndpoint& endpoint) {
  const CNetworkEndpoint front = endpoint;  // the endpoint may be an element of the list itself
  // Only the first equal element is removed and later duplicates stay; [A, B, C] with C gives [C,
  // A, B], and an endpoint not in the list is just prepended.
  const auto found = std::find(endpoints.begin(), endpoints.end(), front);
  if (found != endpoints.end()) {
    endpoints.erase(found);
  }
  endpoints.insert(endpoints.begin(), front);
}

bool AreAllEndpointsEqual(const std::vector<CNetworkEndpoint>& first,
                          const std::vector<CNetworkEndpoint>& second) {
  // Every pair across the two lists is compared, so [A, A] and [A] are equal, while [A, B] and [A,
  // B] are not, because A differs from B.
  for (const CNetworkEndpoint& a : first) {
    for (const CNetworkEndpoint& b : second) {
      if (a != b) {
        return false;
      }
    }
  }
  return true;
}

std::vector<CNetworkEndpoint> GetLocalhostEndpoints(int32_t port) {
  return {CNetworkEndpoint("::1", port), CNetworkEndpoint("127.0.0.1", port)};
}

bool IsLocalhost(const std::string& host) {
  static const char* const names[] = {"::ffff:127.0.0.1", "::1", "127.0.0.1", "localhost", "ip6-localhost"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return host == name; });
}

std::string BracketIPv6Host(const std::string& host) { return IsIPv6Address(host) ? "[" + host + "]" : host; }

std::string ToIPv4MappedAddress(const std::string& ipv4Address) {
  try {
    unsigned char ipv4[4];
    // errno is cleared so that ThrowSystemError sees only an error set by this call.
    errno = 0;
    if (inet_pton(AF_INET, ipv4Address.c_str(), ipv4) <= 0 || errno != 0) {
      ThrowSystemError();
    }
    unsigned char ipv6[16] = {0};
    // The zero address keeps all sixteen bytes zero and gives "::"; any other address gets 0xFF in
    // bytes 10 and 11 and its four bytes at 12 to 15.
    if (ipv4[0] != 0 || ipv4[1] != 0 || ipv4[2] != 0 || ipv4[3] != 0) {
      ipv6[10] = 0xFF;
      ipv6[11] = 0xFF;
      std::memcpy(&ipv6[12], ipv4, sizeof ipv4);
    }
    char text[79];
    errno = 0;
    if (inet_ntop(AF_INET6, ipv6, text, sizeof text) == nullptr) {
      ThrowSystemError();
    }
    return text;
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Can't convert address [%1] from IPv4 to IPv4-mapped", ipv4Address, e);
  }
}

}  // namespace net
}  // namespace io
