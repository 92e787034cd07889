// util::unpack_log_name: a log path packed inside the comma-separated log option text. An unpacked
// name is never longer than its packed text, and a refusal is the reader's own error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "exc/runtime_exc.h"
#include "fuzz_support.h"
#include "text/packed_log_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string packed(reinterpret_cast<const char*>(data), size);
  try {
    const std::string name = util::unpack_log_name(packed);
    fuzz::Check(name.size() <= packed.size(), "an unpacked name longer than its packed text", packed);
  } catch (const exc::runtime_exc_t&) {
  }
  return 0;
}
