// Endpoint and IP address texts: IPv4 and IPv6 literals, network masks, IPv6 groups, endpoints and
// endpoint lists; and the binary forms of addresses, masks and MAC addresses. The first byte picks
// the reader. An endpoint that parses writes a text that parses to the same endpoint; a binary form
// that reads writes the same bytes again.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/byte_array.h"
#include "fuzz_support.h"
#include "io/mem_stream.h"
#include "net/ip_literals.h"
#include "net/ip_v4_address.h"
#include "net/ip_v6_address.h"
#include "net/mac_address.h"
#include "net/network_endpoint.h"
#include "net/network_mask.h"

namespace {

// Parses the text and stops quietly on a refusal; a text that parses must write a text that parses
// to an equal endpoint, with the address compared on its own as well as through the endpoint's
// operator==.
void Endpoint(const std::string& text) {
  io::net::CNetworkEndpoint endpoint;
  try {
    endpoint = io::net::CNetworkEndpoint::Parse(text);
  } catch (const std::exception&) {
    return;
  }
  const std::string written = endpoint.ToString();
  io::net::CNetworkEndpoint again;
  try {
    again = io::net::CNetworkEndpoint::Parse(written);
  } catch (const std::exception& e) {
    // Fail aborts, so the check below runs only on an endpoint read from the written text.
    fuzz::Fail("a written endpoint is refused", text + " -> " + written + ": " + e.what());
  }
  fuzz::Check(again == endpoint && again.GetAddress() == endpoint.GetAddress(), "endpoint round trip",
              text + " -> " + written + " -> " + again.ToString());
}

using stream_t = io::mem_stream_tt<cnt::array_t<char>>;

// Nothing is caught here: a refused input, or refused written bytes, throws to the catch in
// LLVMFuzzerTestOneInput. The check compares the two writes, not the two values.
template <class Value>
void BinaryForm(const std::string& bytes) {
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
  Value value;
  value.Deserialize(in);
  stream_t out;
  value.Serialize(out);
  // Reads back the very buffer that the first write filled.
  stream_t back(out.get_buffer());
  Value again;
  again.Deserialize(back);
  stream_t second;
  again.Serialize(second);
  fuzz::Check(*out.get_buffer() == *second.get_buffer(), "binary form round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  // The pick chooses the reader by its remainder mod 10; byte 23, for example, gives 3, the IPv6
  // text reader. The rest of the input is the text or the binary form.
  const uint8_t pick = input.TakeByte();
  const std::string text = input.TakeRest();
  // Any std::exception a reader throws counts as a refused input and ends the run; a failed check
  // aborts instead of throwing, so the catch never hides it.
  try {
    switch (pick % 10) {
      case 0:
        Endpoint(text);
        break;
      case 1:
        io::net::ParseEndpointList(text);
        break;
      case 2: {
        io::net::CIpV4Address address;
        // Its result is dropped; the call is made only to run it on the text.
        io::net::IsIPv4Address(text);
        // Both readers must agree, and a valid text must write back as exactly the same text.
        fuzz::Check(io::net::CIpV4Address::IsValid(text) == io::net::CIpV4Address::TryParse(text, address),
                    "IsValid and TryParse disagree", text);
        if (io::net::CIpV4Address::IsValid(text)) {
          fuzz::Check(address.ToString() == text, "a canonical IPv4 text writes differently", text);
        }
        break;
      }
      case 3: {
        io::net::CIpV6Address address;
        io::net::IsIPv6Address(text);
        io::net::CIpV6Address::IsValid(text);
        // Here only the parsed address must come back, not the text, since one IPv6 address can be
        // written in more than one way.
        if (io::net::CIpV6Address::TryParse(text, address)) {
          fuzz::Check(io::net::CIpV6Address::Parse(address.ToString()) == address, "IPv6 address round trip",
                      text);
          if (io::net::CIpV6Address::IsValid(text)) address.IsLinkLocal();
        }
        break;
      }
      case 4:
        io::net::CNetworkMask::FromIpV6MaskText(text);
        break;
      case 5:
        io::net::ParseIPv6Group(text);
        break;
      case 6:
        BinaryForm<io::net::CIpV4Address>(text);
        break;
      case 7:
        BinaryForm<io::net::CIpV6Address>(text);
        break;
      case 8:
        BinaryForm<io::net::CNetworkMask>(text);
        break;
      default:
        BinaryForm<netadapterlib::CMacAddress>(text);
        break;
    }
  } catch (const std::exception&) {
  }
  return 0;
}
