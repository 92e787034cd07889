// configparserlib::ParseKeyValueText: shell-style key=value text such as a release file.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "configparserlib/key_value_parser.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool verbose = input.TakeBool();
  const std::string text = input.TakeRest();
  try {
    const auto values = configparserlib::ParseKeyValueText(text, verbose);
    // Every key and value is a piece of one line of the text.
    for (const auto& value : values) {
      fuzz::Check(value.first.find('\n') == std::string::npos && value.second.find('\n') == std::string::npos,
                  "a key or value spans lines", text);
      fuzz::Check(value.first.size() + value.second.size() < text.size(), "a pair longer than the text",
                  text);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
