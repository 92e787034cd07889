// The stand-ins' own reading of /etc/passwd and /etc/group, called directly: after a lookup that found
// nothing, pkgadd looks for the name in the file to tell an unknown name from an entry the C library
// skips. The input's first line is the name, the rest the file. A name is found exactly where a line,
// after blanks, has it as its first field; every line's own first field is found, and a name holding
// ':' never is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "users_and_groups.h"

namespace {

// The first field of each line (after spaces and tabs) that is `name`.
bool AnyLineIsOf(const std::string& text, const std::string& name) {
  for (std::string::size_type start = 0; start < text.size();) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t");
    const auto colon = line.find(':', first == std::string::npos ? line.size() : first);
    if (first != std::string::npos && colon != std::string::npos && line.substr(first, colon - first) == name)
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string name = input.substr(0, newline);
  const std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  const bool plain = !name.empty() && name.find(':') == std::string::npos;
  fuzz::Check(standin::ListsName(text, name) == (plain && AnyLineIsOf(text, name)),
              "a name found where no line has it first, or missed where one does", name);
  fuzz::Check(!standin::ListsName(text, name + ":x"), "a name holding ':' found", name);
  // Every line's own first field is found.
  for (std::string::size_type start = 0; start < text.size();) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t");
    const auto colon = first == std::string::npos ? std::string::npos : line.find(':', first);
    if (colon != std::string::npos && colon > first)
      fuzz::Check(standin::ListsName(text, line.substr(first, colon - first)), "a line's own name missed",
                  line);
    start = end + 1;
  }
  return 0;
}
