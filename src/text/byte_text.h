#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/byte_array.h"

namespace util {

// The array's bytes up to its first NUL byte, or all of them when it holds none. An empty array and
// a null pointer give empty text.
std::string array_to_string(const boost::shared_ptr<cnt::array_t<char>>& array);

// Exactly the vector's bytes, NUL bytes included.
std::string bytes_to_string(const std::vector<unsigned char>& bytes);

}  // namespace util
