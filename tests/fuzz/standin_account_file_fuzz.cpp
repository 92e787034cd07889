// The stand-ins' own reading of /etc/passwd and /etc/group, called directly: after a lookup that found
// nothing, pkgadd looks for the name in the file to tell an unknown name from an entry the C library
// skips. The input's first line is the name, the rest the file. A name is found exactly where a line,
// after blanks, has it as its first field; every line's own first field is found, and a name holding
// ':' never is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "text.h"
#include "users_and_groups.h"

namespace {

// Where the line's first field (after spaces and tabs, up to ':') lies; npos for both when it has none.
std::pair<std::string::size_type, std::string::size_type> FirstField(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  const auto colon = first == std::string::npos ? std::string::npos : line.find(':', first);
  if (colon == std::string::npos) return {std::string::npos, std::string::npos};
  return {first, colon - first};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string name = input.substr(0, newline);
  const std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  bool anyLineIsOf = false;
  for (const std::string& line : standin::SplitLines(text)) {
    const auto [first, length] = FirstField(line);
    if (first == std::string::npos) continue;
    const std::string own = line.substr(first, length);
    anyLineIsOf = anyLineIsOf || own == name;
    // Every line's own first field is found.
    if (!own.empty()) fuzz::Check(standin::ListsName(text, own), "a line's own name missed", line);
  }
  const bool plain = !name.empty() && name.find(':') == std::string::npos;
  fuzz::Check(standin::ListsName(text, name) == (plain && anyLineIsOf),
              "a name found where no line has it first, or missed where one does", name);
  fuzz::Check(!standin::ListsName(text, name + ":x"), "a name holding ':' found", name);
  return 0;
}
