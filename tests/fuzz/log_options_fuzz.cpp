// The log option text of the command line: comma-separated flags and packed log paths. Every path
// read is no longer than the option text and packs to a text that unpacks to it again; a refusal is
// the library's own error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "logfile/log_startup.h"
#include "text/packed_log_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string options(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  std::vector<std::string> lines;
  bool cleanup = false;
  bool nofollow = false;
  bool found = false;
  try {
    found = logging::parse_log_options(options, paths, lines, cleanup, nofollow);
  } catch (const exc::exc_base_t&) {
    return 0;
  }
  fuzz::Check(found == !paths.empty(), "paths found but not reported, or reported but not found", options);
  for (const std::string& path : paths) {
    fuzz::Check(path.size() <= options.size(), "a log path longer than the option text", options);
    fuzz::Check(util::unpack_log_name(util::pack_log_name(path)) == path, "a log path does not pack back",
                path);
  }
  return 0;
}
