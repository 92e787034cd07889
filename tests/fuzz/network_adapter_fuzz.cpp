// The network adapter record read from a peer's bytes: a record that reads writes bytes that read
// back to a record writing the same bytes again.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/byte_array.h"
#include "fuzz_support.h"
#include "io/mem_stream.h"
#include "net/network_adapter_configuration.h"

namespace {

using stream_t = io::mem_stream_tt<cnt::array_t<char>>;

std::string Written(const netadapterlib::CNetworkAdapterConfiguration& adapter) {
  stream_t out;
  adapter.Serialize(out);
  const auto buffer = out.get_buffer();
  return std::string(buffer->begin(), buffer->end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stream_t in(boost::make_shared<cnt::array_t<char>>(data, data + size));
  netadapterlib::CNetworkAdapterConfiguration adapter;
  try {
    adapter.Deserialize(in);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = Written(adapter);
  stream_t back(boost::make_shared<cnt::array_t<char>>(written.begin(), written.end()));
  netadapterlib::CNetworkAdapterConfiguration again;
  try {
    again.Deserialize(back);
  } catch (const std::exception& e) {
    fuzz::Fail("a written adapter record is refused", e.what());
  }
  fuzz::Check(Written(again) == written, "adapter record round trip");
  return 0;
}
