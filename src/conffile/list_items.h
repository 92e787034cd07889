#pragma once

#include <string>
#include <vector>

namespace wdrcommonlib {
namespace conffile {

// The items in order with `separator` between each two: none before the first or after the last, and
// empty items keep their separators ({"a", "", "b"} with ',' gives "a,,b"). A list value's text.
std::string JoinListItems(const std::vector<std::string>& items, char separator);

}  // namespace conffile
}  // namespace wdrcommonlib
