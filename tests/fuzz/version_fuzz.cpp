// SVersion text: whatever parses writes a text that parses to the same version.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "text/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A starting value that is not the default makes any change by a refused parse show when it is
  // compared with `before`.
  SVersion version(9, 9, 9, 9);
  const SVersion before = version;
  if (!SVersion::TryParse(text, version)) {
    fuzz::Check(version == before, "a refused version text changed the version", text);
    return 0;
  }
  const std::string written = version.ToString();
  SVersion again;
  fuzz::Check(SVersion::TryParse(written, again), "the written version text is refused",
              text + " -> " + written);
  // Both equality and Compare are checked, so that the two ways of comparing versions must agree
  // after the round trip.
  fuzz::Check(again == version && again.Compare(version) == 0, "the version changed on a round trip",
              text + " -> " + written + " -> " + again.ToString());
  return 0;
}
