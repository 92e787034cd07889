// The package name pattern document a peer sends. A document that reads writes one that reads back
// to the same pattern; failures are the library's own exceptions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "installer/linux_qd_package_name_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SLinuxQdPackageNamePattern pattern;
  try {
    pattern = SLinuxQdPackageNamePattern::Deserialize(text);
  } catch (const exc::exc_base_t&) {
    return 0;
  }
  const std::string written = SLinuxQdPackageNamePattern::Serialize(pattern);
  try {
    fuzz::Check(SLinuxQdPackageNamePattern::Deserialize(written) == pattern,
                "the pattern changed on a round trip", text + "\n---\n" + written);
  } catch (const exc::exc_base_t& e) {
    fuzz::Fail("the written pattern document is refused", written + "\n" + e.what());
  }
  return 0;
}
