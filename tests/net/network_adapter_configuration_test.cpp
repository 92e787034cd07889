/*
 * Tests the network adapter configuration record: its binary form, its failures on cut or forged
 * input, its log lines, and the flag and virtual-adapter queries on real interface names. The
 * expected bytes are built here from host-order 32-bit words and raw bytes. The layout they spell
 * out is a length-prefixed name, six MAC bytes and four flag words. Then come a count and IPv4
 * entries (address bytes plus a prefix word), and a count and IPv6 entries (address and zone
 * strings plus a prefix word). Every deserialize failure ends with the trace line held in
 * kUnserializeTrace.
 */
#include "net/network_adapter_configuration.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "io/binary_stream.h"
#include "net_test_support.h"
#include "support/allocation_watch.h"
#include "support/log_lines.h"

namespace {

using netadapterlib::CMacAddress;
using netadapterlib::CNetworkAdapterConfiguration;
using netadapterlib::SIpV4AddressWithMask;
using netadapterlib::SIpV6AddressWithMask;

typedef std::vector<unsigned char> bytes_t;

// Deserialize appends this trace line to every failure it passes on.
const std::string kUnserializeTrace =
    "\n--tr:Failed to unserialize network adapter configuration from stream.";

// Copies kSize bytes, so callers pass six.
CMacAddress mac(const bytes_t& bytes) {
  CMacAddress value;
  std::memcpy(value.GetData(), bytes.data(), CMacAddress::kSize);
  return value;
}

// e1000g0, 00:14:4f:a2:0b:1c, up, cable connected, with 10.1.2.3/24 and fe80::1%e1000g0/64.
CNetworkAdapterConfiguration sample_adapter() {
  return CNetworkAdapterConfiguration(
      "e1000g0", mac({0x00, 0x14, 0x4F, 0xA2, 0x0B, 0x1C}), true, false, true, false,
      {SIpV4AddressWithMask(io::net::CIpV4Address::Parse("10.1.2.3"), io::net::CNetworkMask(24))},
      {SIpV6AddressWithMask(io::net::CIpV6Address("fe80::1", "e1000g0"), io::net::CNetworkMask(64))});
}

// Writes the record into a fresh memory device and returns all the bytes written.
bytes_t serialized(const CNetworkAdapterConfiguration& adapter) {
  auto device = boost::make_shared<net_test::memory_dev_t>();
  io::binary_stream_tt stream(device);
  adapter.Serialize(stream);
  return device->bytes;
}

// Reads one record from a device holding exactly these bytes; any failure propagates to the
// caller.
CNetworkAdapterConfiguration read_back(const bytes_t& bytes) {
  auto device = boost::make_shared<net_test::memory_dev_t>(bytes);
  io::binary_stream_tt stream(device);
  CNetworkAdapterConfiguration adapter;
  adapter.Deserialize(stream);
  return adapter;
}

std::string deserialize_failure(const bytes_t& bytes) {
  return what_of([&] { read_back(bytes); });
}

// Lengths, counts, flags and prefixes are all 32-bit words in host byte order.
bytes_t u32(uint32_t value) { return net_test::host_order_bytes(value); }

bytes_t concat(std::initializer_list<bytes_t> parts) {
  bytes_t all;
  for (const bytes_t& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Name "a", a zero MAC and the four flag words.
bytes_t head(uint32_t up, uint32_t loopback, uint32_t cable, uint32_t is_virtual) {
  // Followed by the two address counts, this prefix makes a record with no addresses.
  return concat({u32(1), {'a'}, bytes_t(6, 0), u32(up), u32(loopback), u32(cable), u32(is_virtual)});
}

TEST(NetworkAdapterConfiguration, EmptyRecordIs34BytesAndReadsBackEqual) {
  // All 34 bytes are zero: a name length of 4, MAC of 6, four flag words of 16, and two address
  // counts of 8.
  const bytes_t bytes = serialized(CNetworkAdapterConfiguration());
  EXPECT_EQ(bytes_t(34, 0), bytes);
  const CNetworkAdapterConfiguration adapter = read_back(bytes);
  EXPECT_EQ("", adapter.GetName());
  EXPECT_EQ("00:00:00:00:00:00", adapter.GetMacAddress().ToString());
  EXPECT_FALSE(adapter.IsUp() || adapter.IsLoopback() || adapter.IsCableConnected() || adapter.IsVirtual());
  EXPECT_TRUE(adapter.GetIpV4Addresses().empty());
  EXPECT_TRUE(adapter.GetIpV6Addresses().empty());
  EXPECT_FALSE(adapter.GetFirstIpV4Address());
  EXPECT_FALSE(adapter.GetFirstIpV6Address());
}

TEST(NetworkAdapterConfiguration, AddressesRoundTripInTheirBinaryForm) {
  const bytes_t bytes = serialized(sample_adapter());
  // The flag words come in the order up, loopback, cable connected, virtual. The IPv4 entry is its
  // four octets and a prefix word. The IPv6 entry is two length-prefixed strings and a prefix
  // word.
  const bytes_t expected = concat({u32(7),
                                   {'e', '1', '0', '0', '0', 'g', '0'},
                                   {0x00, 0x14, 0x4F, 0xA2, 0x0B, 0x1C},
                                   u32(1),
                                   u32(0),
                                   u32(1),
                                   u32(0),
                                   u32(1),
                                   {10, 1, 2, 3},
                                   u32(24),
                                   u32(1),
                                   u32(7),
                                   {'f', 'e', '8', '0', ':', ':', '1'},
                                   u32(7),
                                   {'e', '1', '0', '0', '0', 'g', '0'},
                                   u32(64)});
  EXPECT_EQ(expected, bytes);

  const CNetworkAdapterConfiguration adapter = read_back(bytes);
  EXPECT_EQ("e1000g0", adapter.GetName());
  EXPECT_EQ("00:14:4f:a2:0b:1c", adapter.GetMacAddress().ToString());
  EXPECT_TRUE(adapter.IsUp());
  EXPECT_FALSE(adapter.IsLoopback());
  EXPECT_TRUE(adapter.IsCableConnected());
  EXPECT_FALSE(adapter.IsVirtual());
  ASSERT_EQ(1u, adapter.GetIpV4Addresses().size());
  ASSERT_EQ(1u, adapter.GetIpV6Addresses().size());
  EXPECT_EQ("10.1.2.3/24", adapter.GetFirstIpV4Address()->ToString());
  // The IPv6 entry's ToString leaves out the zone, but the zone is still stored, as the next check
  // shows.
  EXPECT_EQ("fe80::1/64", adapter.GetFirstIpV6Address()->ToString());
  EXPECT_EQ("e1000g0", adapter.GetFirstIpV6Address()->GetAddress().GetZone());
}

TEST(NetworkAdapterConfiguration, NameLongerThanOneReadPieceReadsBackWhole) {
  // The name spans many reads, and the distinct characters at 65535, 65536 and the end catch a
  // piece lost or shifted at those points.
  std::string name(150000, 'n');
  name[65535] = 'a';
  name[65536] = 'b';
  name.back() = 'z';
  const CNetworkAdapterConfiguration adapter(name, CMacAddress(), false, false, false, false, {}, {});
  EXPECT_EQ(name, read_back(serialized(adapter)).GetName());
}

TEST(NetworkAdapterConfiguration, AnyNonZeroFlagWordIsTrue) {
  // Flag words 2 and 7 both read as true, so any non-zero word counts as set.
  const CNetworkAdapterConfiguration adapter = read_back(concat({head(2, 0, 7, 0), u32(0), u32(0)}));
  EXPECT_TRUE(adapter.IsUp());
  EXPECT_FALSE(adapter.IsLoopback());
  EXPECT_TRUE(adapter.IsCableConnected());
  EXPECT_FALSE(adapter.IsVirtual());
}

TEST(NetworkAdapterConfiguration, CutStreamsFailWithTheShortReadInsideTheTrace) {
  const std::string value = "Failed to retrieve value from the binary stream: received less bytes ";
  const std::string text = "Failed to retrieve string from the IO device: received less bytes ";
  struct Case {
    const char* name;
    bytes_t bytes;
    std::string expected;
  };
  // Each case cuts the stream inside a different field. Value reads and string reads fail with
  // different prefixes, and a cut MAC adds its own trace line below the adapter's. In "IPv4
  // prefix" the second entry's prefix has only 2 bytes, and in "IPv6 zone" the zone claims 4 bytes
  // while only 1 follows.
  const Case cases[] = {
      {"nothing", {}, value + "(0) than expected (4)." + kUnserializeTrace},
      {"name", concat({u32(5), {'a', 'b'}}), text + "(2) than expected (5)." + kUnserializeTrace},
      {"MAC", concat({u32(1), {'a', 1, 2}}),
       value + "(2) than expected (6).\n--tr:Failed to unserialize MAC address value from stream." +
           kUnserializeTrace},
      {"flags", concat({u32(1), {'a'}, bytes_t(6, 0), u32(1), {1}}),
       value + "(1) than expected (4)." + kUnserializeTrace},
      {"IPv4 address", concat({head(1, 0, 1, 0), u32(1), {10, 1}}),
       value + "(2) than expected (4)." + kUnserializeTrace},
      {"IPv4 prefix", concat({head(1, 0, 1, 0), u32(2), {10, 1, 2, 3}, u32(24), {10, 1, 2, 4}, {24, 0}}),
       value + "(2) than expected (4)." + kUnserializeTrace},
      {"IPv6 count", concat({head(1, 0, 1, 0), u32(0)}),
       value + "(0) than expected (4)." + kUnserializeTrace},
      {"IPv6 zone", concat({head(1, 0, 1, 0), u32(0), u32(1), u32(3), {':', ':', '1'}, u32(4), {'e'}}),
       text + "(1) than expected (4)." + kUnserializeTrace},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, deserialize_failure(c.bytes)) << c.name;
  }
}

TEST(NetworkAdapterConfiguration, ForgedNameLengthIsRefusedBeforeAnyAllocation) {
  // The watch records the largest single allocation request made while it is alive.
  crypto_test::allocation_watch_t watch;
  // 524288001 is refused by the length check, while 524288000 passes it and then fails on the two
  // bytes present, so the limit lies between the two.
  EXPECT_EQ("Invalid length of the binary data '524288001'." + kUnserializeTrace,
            deserialize_failure(concat({u32(524288001), {'a', 'b'}})));
  // Below the limit the name grows with its bytes: a long claim costs nothing until they come.
  EXPECT_EQ(
      "Failed to retrieve string from the IO device: received less bytes (2) than expected (524288000)." +
          kUnserializeTrace,
      deserialize_failure(concat({u32(524288000), {'a', 'b'}})));
  // Neither forged length led to a request of 1 MiB or more, so no buffer was sized from the
  // claimed length.
  EXPECT_LT(watch.largest_request(), 1024u * 1024u);
}

TEST(NetworkAdapterConfiguration, LogWritesTheAdapterLineAndItsAddressesBelowIt) {
  log_lines_t lines;
  // Log writes one line for the adapter and one indented line per address, and the IPv6 line
  // includes the zone.
  sample_adapter().Log();
  EXPECT_EQ(
      std::vector<std::string>{"netadapte| Network adapter [e1000g0]. MAC address [00:14:4f:a2:0b:1c]. Is "
                               "up: [1]. Cable connected: [1]. Is loopback: [0]. Is Virtual: [0]"},
      lines.With("Network adapter ["));
  EXPECT_EQ((std::vector<std::string>{"netadapte|   IP address: [10.1.2.3/24].",
                                      "netadapte|   IP address: [fe80::1%e1000g0/64]."}),
            lines.With("IP address: ["));
}

TEST(NetworkAdapterConfiguration, EnumerationAndMacLookupAreNotImplemented) {
  const std::string enumeration =
      "Method static std::vector<netadapterlib::CNetworkAdapterConfiguration> "
      "netadapterlib::CNetworkAdapterConfiguration::EnumAllAdapters() is not implemented.\n"
      "--tr:Failed to enumerate network adapters.";
  EXPECT_EQ(enumeration, what_of([] { CNetworkAdapterConfiguration::EnumAllAdapters(); }));
  // Both calls fail; CollectIpAddresses adds its own trace line on top of the enumeration failure.
  EXPECT_EQ(enumeration + "\n--tr:Failed to collect IP addresses.",
            what_of([] { netadapterlib::CollectIpAddresses(); }));
  EXPECT_EQ(
      "Method static netadapterlib::CMacAddress "
      "netadapterlib::CNetworkAdapterConfiguration::ObtainMacAddress(const string&) is not implemented.",
      what_of([] { CNetworkAdapterConfiguration::ObtainMacAddress("lo"); }));
}

TEST(NetworkAdapterConfiguration, CollectingLogsItsFailedTrace) {
  log_lines_t lines;
  // The collecting line is logged twice: once when collecting starts, and once with Failed when
  // the call throws.
  EXPECT_ANY_THROW(netadapterlib::CollectIpAddresses());
  EXPECT_EQ((std::vector<std::string>{"netadapte| Collecting IP addresses...",
                                      "netadapte| Collecting IP addresses... Failed."}),
            lines.With("Collecting IP addresses..."));
}

TEST(NetworkAdapterFlags, LoopbackIsUpLoopbackAndRunning) {
  bool up = false;
  bool loopback = false;
  bool running = false;
  // Reads the flags of the host's real loopback interface.
  netadapterlib::GetAdapterFlags("lo", up, loopback, running);
  EXPECT_TRUE(up);
  EXPECT_TRUE(loopback);
  EXPECT_TRUE(running);
}

TEST(NetworkAdapterFlags, UnknownAdapterFailsWithTheRequestsError) {
  bool up = true;
  bool loopback = true;
  bool running = true;
  try {
    netadapterlib::GetAdapterFlags("nosuch0", up, loopback, running);
    ADD_FAILURE() << "nothing thrown";
  } catch (const posix::errno_exc_t& e) {
    // A missing interface fails with ENODEV, and the message is the text this call attaches.
    EXPECT_EQ(posix::errno_exc_t::GetErrorText(ENODEV) + "\nFailed to get MAC address.",
              std::string(e.what()));
  }
  // A name beyond the request's 15 characters is cut, not overrun.
  EXPECT_ANY_THROW(netadapterlib::GetAdapterFlags(std::string(64, 'x'), up, loopback, running));
}

TEST(NetworkAdapterVirtual, LoopbackIsVirtualAndAMissingAdapterIsNot) {
  log_lines_t lines;
  EXPECT_TRUE(netadapterlib::IsVirtualAdapter("lo"));
  // A missing adapter gives false and a warning instead of an exception.
  EXPECT_FALSE(netadapterlib::IsVirtualAdapter("nosuch0"));
  EXPECT_EQ(std::vector<std::string>{"netadapte| WARN|Failed to determinate is net device(nosuch0) virtual."},
            lines.With("Failed to determinate"));
}

}  // namespace
