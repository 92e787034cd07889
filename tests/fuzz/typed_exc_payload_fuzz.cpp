// The payload of an exception caught by its own type (exc::CExc): the base payload, then the field
// block of the class. Read into the installer's own exceptions, which another process of the installer
// sends; what reads writes a payload that reads back to the same payload and text.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "api/installer_exceptions.h"
#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "fuzz_support.h"

namespace {

template <class Exception>
std::string Payload(const Exception& exception) {
  cnt::CBufWriter writer;
  exception.serialize(writer);
  const auto bytes = writer.GetBuffer();
  return std::string(bytes->begin(), bytes->end());
}

template <class Exception>
void RoundTrip(const std::string& bytes) {
  cnt::CBufReader reader(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
  Exception exception("before");
  try {
    exception.deserialize(reader);
  } catch (const std::exception&) {
    return;
  }
  const std::string payload = Payload(exception);
  cnt::CBufReader again_reader(boost::make_shared<cnt::array_t<char>>(payload.begin(), payload.end()));
  Exception again("again");
  try {
    again.deserialize(again_reader);
  } catch (const std::exception& e) {
    fuzz::Fail("a written typed exception payload is refused", e.what());
  }
  fuzz::Check(Payload(again) == payload, "typed exception payload round trip");
  fuzz::Check(std::string(again.what()) == exception.what(), "typed exception text after a round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool lock = input.TakeBool();
  const std::string bytes = input.TakeRest();
  if (lock) {
    RoundTrip<oskelinstaller::CPackageManagerLockExc>(bytes);
  } else {
    RoundTrip<oskelinstaller::COskelnosnapInstalledExc>(bytes);
  }
  return 0;
}
