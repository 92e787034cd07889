#include "text/format_positional.h"

#include <cstdint>
#include <ios>
#include <iterator>
#include <locale>
#include <sstream>

#include "text/basic_string_num_conv.h"
#include "text/utf8_string.h"

namespace util {

namespace {

// Reads an unsigned number from the start of `rest` with the library strings' number parser (the
// standard one, called on the stream buffer, so no white space is skipped): saturating beyond
// 2^64 - 1, negating modulo 2^64 after '-', 0 for a sign without digits. Returns the characters
// consumed, counted from what is left in the buffer: on overflow or a lone sign the parser sets
// failbit, after which tellg would say -1.
std::string::size_type ReadNumber(const std::string& rest, unsigned long& value) {
  std::istringstream in(rest);
  const CBasicStringNumConv<CUtf8String>::NumGet<char> facet(1);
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
