// An exception blob from the other side of a connection: the serializer id, then its payload, with
// forged ids, counts and lengths. A blob that reads rethrows the same exception, and writes a blob
// that reads back to the same text and is written again byte for byte. Failures are the library's
// own exceptions.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "exc/exception_serializer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const exc::exception_serializer_registry_t registry;
  const auto blob = boost::make_shared<cnt::array_t<char>>(data, data + size);
  boost::shared_ptr<exc::exc_base_t> rebuilt;
  try {
    rebuilt = registry.deserialize(blob);
  } catch (const exc::exc_base_t&) {
    return 0;
  }
  fuzz::Check(rebuilt != nullptr, "a blob read as no exception");
  const std::string text = rebuilt->what();
  try {
    registry.rethrow(blob);
  } catch (const exc::exc_base_t& e) {
    fuzz::Check(text == e.what(), "the rethrown exception differs from the one read", text);
  }

  const auto written = registry.serialize(*rebuilt);
  const boost::shared_ptr<exc::exc_base_t> again = registry.deserialize(written);
  fuzz::Check(again->what() == text, "the exception text changed on a round trip", text);
  const auto rewritten = registry.serialize(*again);
  fuzz::Check(*rewritten == *written, "a written blob is not written again byte for byte", text);
  return 0;
}
