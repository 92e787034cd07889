// The payload of a serialised exception, as a peer sends it: entries, the trace record and the
// runtime code, with forged counts and lengths. A payload that reads writes a payload that reads back
// to the same bytes and the same text.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "base/byte_array.h"
#include "exc/runtime_exc.h"
#include "fuzz_support.h"

namespace {

std::string Payload(const exc::runtime_exc_t& exception) {
  cnt::CBufWriter writer;
  exception.serialize(writer);
  const auto bytes = writer.GetBuffer();
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto input = boost::make_shared<cnt::array_t<char>>(data, data + size);
  cnt::CBufReader reader(input);
  exc::runtime_exc_t exception("before");
  try {
    exception.deserialize(reader);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string payload = Payload(exception);
  cnt::CBufReader again_reader(boost::make_shared<cnt::array_t<char>>(payload.begin(), payload.end()));
  exc::runtime_exc_t again(again_reader);
  fuzz::Check(Payload(again) == payload, "exception payload round trip");
  fuzz::Check(std::string(again.what()) == exception.what(), "exception text after a round trip");
  fuzz::Check(again.get_code() == exception.get_code(), "exception code after a round trip");
  return 0;
}
