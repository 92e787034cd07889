#include "text/format_positional.h"

#include <cstdint>
#include <ios>
#include <iterator>
#include <locale>
#include <sstream>

namespace util {

namespace {

// std::num_get with nothing overridden, so the stream's own extraction can be called directly on
// its buffer, where it skips no white space.
class NumGet : public std::num_get<char> {
 public:
  NumGet() : std::num_get<char>(1) {}
};

// Reads an unsigned number from the start of `rest` as std::num_get does: saturating beyond 2^64 - 1,
// negating modulo 2^64 after '-', 0 for a sign without digits. Returns the characters consumed.
std::string::size_type ReadNumber(const std::string& rest, unsigned long& value) {
  std::istringstream in(rest);
  const NumGet facet;
  std::ios_base::iostate state = std::ios_base::goodbit;
  value = 0;
  facet.get(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), in, state, value);
  const std::streamsize left = in.rdbuf()->in_avail();
  return rest.size() - static_cast<std::string::size_type>(left > 0 ? left : 0);
}

}  // namespace

std::string format_positional(const std::string& format, const std::vector<std::string>& args) {
  const std::string text(format.c_str());
  std::ostringstream out;
  std::string::size_type position = 0;
  while (position < text.size()) {
    const char current = text[position];
    if (current != '%') {
      out << current;
      ++position;
      continue;
    }
    if (position + 1 == text.size()) {
      out << '%';
      break;
    }
    unsigned long number = 0;
    const std::string::size_type consumed = ReadNumber(text.substr(position + 1), number);
    if (consumed == 0) {
      out << '%';
      ++position;
      continue;
    }
    if (number >= 1 && number <= args.size()) {
      out << args[number - 1];
    } else {
      out << '%' << number;
    }
    position += 1 + consumed;
  }
  return out.str();
}

}  // namespace util
