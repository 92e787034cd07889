#pragma once

#include <string>
#include <vector>

namespace util {

// Fills "%N" (1-based) with args[N-1], inserted verbatim. N is read as an unsigned 64-bit number by
// the standard stream number parser: an optional sign, then digits, no white space skipped. A "%"
// with neither sign nor digit after it stays as "%"; a number outside 1..args.size() is written back
// as "%" and the value read, so '%007' becomes '%7', '%-1' '%18446744073709551615' and '%-' '%0'.
// The format ends at its first zero character. Unlike util::format_message there is no "{}", no note
// on unused arguments and no error text; unlike util::format_text an out-of-range number is printed
// from its value rather than copied.
std::string format_positional(const std::string& format, const std::vector<std::string>& args);

}  // namespace util
