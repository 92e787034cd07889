/*
 * Joins a list value's items into one text with the separator between neighbours; an empty vector
 * yields an empty text.
 */
#include "conffile/list_items.h"

namespace wdrcommonlib {
namespace conffile {

std::string JoinListItems(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (std::vector<std::string>::size_type i = 0; i < items.size(); ++i) {
    if (i != 0) text += separator;
    text += items[i];
  }
  return text;
}

}  // namespace conffile
}  // namespace wdrcommonlib
