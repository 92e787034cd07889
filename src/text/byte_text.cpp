#include "text/byte_text.h"

#include <algorithm>

namespace util {

std::string array_to_string(const boost::shared_ptr<cnt::array_t<char>>& array) {
  // An empty array has no storage; building the text from its null data pointer is what must not happen.
  if (!array || array->empty()) return std::string();
  return std::string(array->begin(), std::find(array->begin(), array->end(), '\0'));
}

std::string bytes_to_string(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace util
