/*
 * Holds network adapter records, writes them to and reads them from binary streams, and logs them
 * on the "netadapterlib" section. Each address-with-mask struct writes its address and then its
 * mask. The adapter record writes its name, MAC, four flags and two counted lists of those
 * structs, and Deserialize reads the same fields in the same order. The free functions query one
 * adapter through a socket ioctl or its /sys/class/net link, while CollectIpAddresses builds on
 * EnumAllAdapters.
 */
#include "net/network_adapter_configuration.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "base/buf_reader.h"
#include "exc/errno_exc.h"
#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "logging/log_section.h"
#include "logging/trace.h"
#include "text/format_message.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace netadapterlib {

namespace {

// The function-local static is constructed on its first call, so code that runs during other
// static initialisation and calls this gets a constructed section whatever the order of globals.
logging::log_section_t& NetAdapterSection() {
  static logging::log_section_t section("netadapterlib");
  return section;
}

// Built during static initialisation, like the library's other sections.
logging::log_section_t& g_section = NetAdapterSection();

// Deserialize grows the name buffer by at most this much per read; a 100000-byte name is read as
// 65536 and then 34464 bytes.
const size_t kNamePieceSize = 64 * 1024;

// Flags as "1" or "0", the way the adapter line has always shown them.
const char* FlagText(bool flag) { return flag ? "1" : "0"; }

std::string AddressLine(const std::string& address, int32_t prefixLength) {
  return util::format_message("IP address: [%1/%2].", address, prefixLength);
}

}  // namespace

SIpV4AddressWithMask::SIpV4AddressWithMask(const io::net::CIpV4Address& address,
                                           const io::net::CNetworkMask& mask)
    : m_address(address), m_mask(mask) {}

std::string SIpV4AddressWithMask::ToString() const {
  return util::join_stream("/", {m_address.ToString(), m_mask.ToString()});
}

// Address before mask; Deserialize reads them in this same order, so the two methods must change
// together.
void SIpV4AddressWithMask::Serialize(io::binary_stream_base_t& stream) const {
  m_address.Serialize(stream);
  m_mask.Serialize(stream);
}

void SIpV4AddressWithMask::Deserialize(io::binary_stream_base_t& stream) {
  m_address.Deserialize(stream);
  m_mask.Deserialize(stream);
}

SIpV6AddressWithMask::SIpV6AddressWithMask(const io::net::CIpV6Address& address,
                                           const io::net::CNetworkMask& mask)
    : m_address(address), m_mask(mask) {}

std::string SIpV6AddressWithMask::ToString() const {
  // Uses GetAddress for the address text, unlike the IPv4 struct and unlike Log, which calls
  // m_address.ToString() for IPv6 entries.
  return util::join_stream("/", {m_address.GetAddress(), m_mask.ToString()});
}

void SIpV6AddressWithMask::Serialize(io::binary_stream_base_t& stream) const {
  m_address.Serialize(stream);
  m_mask.Serialize(stream);
}

void SIpV6AddressWithMask::Deserialize(io::binary_stream_base_t& stream) {
  m_address.Deserialize(stream);
  m_mask.Deserialize(stream);
}

CNetworkAdapterConfiguration::CNetworkAdapterConfiguration()
    : m_isUp(false), m_isLoopback(false), m_isCableConnected(false), m_isVirtual(false) {}

CNetworkAdapterConfiguration::CNetworkAdapterConfiguration(
    const std::string& name, const CMacAddress& macAddress, bool isUp, bool isLoopback, bool isCableConnected,
    bool isVirtual, const std::list<SIpV4AddressWithMask>& ipV4Addresses,
    const std::list<SIpV6AddressWithMask>& ipV6Addresses)
    : m_name(name),
      m_macAddress(macAddress),
      m_isUp(isUp),
      m_isLoopback(isLoopback),
      m_isCableConnected(isCableConnected),
      m_isVirtual(isVirtual),
      m_ipV4Addresses(ipV4Addresses),
      m_ipV6Addresses(ipV6Addresses) {}

boost::optional<SIpV4AddressWithMask> CNetworkAdapterConfiguration::GetFirstIpV4Address() const {
  if (m_ipV4Addresses.empty()) return boost::none;
  return m_ipV4Addresses.front();
}

boost::optional<SIpV6AddressWithMask> CNetworkAdapterConfiguration::GetFirstIpV6Address() const {
  if (m_ipV6Addresses.empty()) return boost::none;
  return m_ipV6Addresses.front();
}

// Field order here is the binary form, and Deserialize mirrors it step by step; each list is
// preceded by its count as uint32 so the reader knows how many entries follow.
void CNetworkAdapterConfiguration::Serialize(io::binary_stream_base_t& stream) const {
  stream << m_name;
  m_macAddress.Serialize(stream);
  stream << m_isUp << m_isLoopback << m_isCableConnected << m_isVirtual;
  stream << static_cast<uint32_t>(m_ipV4Addresses.size());
  for (const SIpV4AddressWithMask& entry : m_ipV4Addresses) entry.Serialize(stream);
  stream << static_cast<uint32_t>(m_ipV6Addresses.size());
  for (const SIpV6AddressWithMask& entry : m_ipV6Addresses) entry.Serialize(stream);
}

void CNetworkAdapterConfiguration::Deserialize(io::binary_stream_base_t& stream) {
  try {
    // Reading the length prefix separately lets it be checked against the limit before any buffer
    // is sized from it.
    uint32_t nameLength = 0;
    stream >> nameLength;
    // The length comes from outside: refused above the largest blob the agent accepts, and below
    // that the name grows only as its bytes arrive.
    if (nameLength > cnt::CBufReader::CurrentMaxDataSize()) {
      throw exc::runtime_exc_t("Invalid length of the binary data '%1'.", nameLength);
    }
    m_name.clear();
    // Each pass grows the name by at most kNamePieceSize and reads into the new tail. A claimed
    // length of 200000 with only 1000 bytes in the stream allocates 65536 bytes, reads 1000,
    // shrinks to 1000 and throws.
    while (m_name.size() < nameLength) {
      const size_t offset = m_name.size();
      const size_t piece = std::min<size_t>(nameLength - offset, kNamePieceSize);
      m_name.resize(offset + piece);
      const size_t received = stream.read(&m_name[offset], piece);
      if (received != piece) {
        // Cuts off the unread tail so the name holds exactly the received bytes before the
        // short-read error reports received against expected.
        m_name.resize(offset + received);
        io::detail::throw_short_string_read(m_name.size(), nameLength);
      }
    }
    m_macAddress.Deserialize(stream);
    stream >> m_isUp >> m_isLoopback >> m_isCableConnected >> m_isVirtual;

    uint32_t count = 0;
    stream >> count;
    // Clearing first keeps a record reused for a second Deserialize from keeping earlier entries;
    // each entry is fully read before it is appended.
    m_ipV4Addresses.clear();
    for (uint32_t i = 0; i < count; ++i) {
      SIpV4AddressWithMask entry;
      entry.Deserialize(stream);
      m_ipV4Addresses.push_back(entry);
    }
    // The same count variable is reused for the IPv6 list, which is read only after every IPv4
    // entry.
    stream >> count;
    m_ipV6Addresses.clear();
    for (uint32_t i = 0; i < count; ++i) {
      SIpV6AddressWithMask entry;
      entry.Deserialize(stream);
      m_ipV6Addresses.push_back(entry);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to unserialize network adapter configuration from stream.", e);
  }
}

void CNetworkAdapterConfiguration::Log() const {
  // The flags appear in the order up, cable, loopback, virtual, which differs from the binary
  // order up, loopback, cable, virtual.
  const std::string line = util::format_text(
      "Network adapter [%1]. MAC address [%2]. Is up: [%3]. Cable connected: [%4]. Is loopback: [%5]. Is "
      "Virtual: [%6]",
      m_name, m_macAddress.ToString(), FlagText(m_isUp), FlagText(m_isCableConnected), FlagText(m_isLoopback),
      FlagText(m_isVirtual));
  // The trace opens with the adapter line; the address lines are logged while it is open, and
  // finish closes it after the last one.
  logging::trace_t trace(NetAdapterSection(), line);
  for (const SIpV4AddressWithMask& entry : m_ipV4Addresses) {
    NetAdapterSection().info(AddressLine(entry.m_address.ToString(), entry.m_mask.GetPrefixLength()));
  }
  for (const SIpV6AddressWithMask& entry : m_ipV6Addresses) {
    NetAdapterSection().info(AddressLine(entry.m_address.ToString(), entry.m_mask.GetPrefixLength()));
  }
  trace.finish();
}

// The signature texts are the target compiler's, written out: GCC on Linux prints them otherwise.
std::vector<CNetworkAdapterConfiguration> CNetworkAdapterConfiguration::EnumAllAdapters() {
  try {
    // Throwing inside the try sends the exception through rethrow_with_trace, which adds the
    // enumeration trace entry; ObtainMacAddress below throws without one.
    throw exc::CNotImplExc(
        "static std::vector<netadapterlib::CNetworkAdapterConfiguration> "
        "netadapterlib::CNetworkAdapterConfiguration::EnumAllAdapters()");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to enumerate network adapters.", e);
  }
}

CMacAddress CNetworkAdapterConfiguration::ObtainMacAddress(const std::string&) {
  throw exc::CNotImplExc(
      "static netadapterlib::CMacAddress netadapterlib::CNetworkAdapterConfiguration::ObtainMacAddress("
      "const string&)");
}

void GetAdapterFlags(const std::string& adapterName, bool& isUp, bool& isLoopback, bool& isRunning) {
  // The socket serves only as a handle for the ioctl and is closed on both the failure and the
  // success path.
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  if (descriptor == -1) {
    throw posix::errno_exc_t("Failed to create socket", errno);
  }
  ifreq request;
  std::memset(&request, 0, sizeof request);
  // At most IFNAMSIZ - 1 characters; the zeroed request keeps the name terminated.
  std::strncpy(request.ifr_name, adapterName.c_str(), IFNAMSIZ - 1);
  request.ifr_addr.sa_family = AF_INET;
  if (ioctl(descriptor, SIOCGIFFLAGS, &request) == -1) {
    // errno is saved before close, which may overwrite it, so the exception carries the ioctl's
    // error.
    const int error = errno;
    close(descriptor);
    throw posix::errno_exc_t("Failed to get MAC address.", error);
  }
  close(descriptor);
  isUp = (request.ifr_flags & IFF_UP) != 0;
  isLoopback = (request.ifr_flags & IFF_LOOPBACK) != 0;
  isRunning = (request.ifr_flags & IFF_RUNNING) != 0;
}

bool IsVirtualAdapter(const std::string& adapterName) {
  try {
    // For "eth0" the link at /sys/class/net/eth0 is read, and the answer is true only when its
    // target path contains "/virtual/".
    const std::string path = util::format_text("/sys/class/net/%1", adapterName);
    return util::contains(CPathUtils::ReadLink(path), "/virtual/");
  } catch (const std::exception&) {
    NetAdapterSection().warning(
        util::format_message("Failed to determinate is net device(%1) virtual.", adapterName));
    return false;
  }
}

std::vector<std::string> CollectIpAddresses() {
  // The trace is marked succeeded only after every adapter's addresses are collected; on any
  // exception it is marked failed before the rethrow.
  logging::trace_t trace(NetAdapterSection(), "Collecting IP addresses...");
  try {
    std::vector<std::string> addresses;
    for (const CNetworkAdapterConfiguration& adapter : CNetworkAdapterConfiguration::EnumAllAdapters()) {
      // Per adapter, IPv4 texts come before IPv6 texts, and adapters keep their enumeration order.
      for (const SIpV4AddressWithMask& entry : adapter.GetIpV4Addresses())
        addresses.push_back(entry.ToString());
      for (const SIpV6AddressWithMask& entry : adapter.GetIpV6Addresses())
        addresses.push_back(entry.ToString());
    }
    trace.succeeded();
    return addresses;
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace("Failed to collect IP addresses.", e);
  }
}

}  // namespace netadapterlib
