/*
 * Builds fixed system paths by putting the compile-time root in front of them, with the root's
 * trailing slashes removed.
 */
#include "text/system_root.h"

#include "text/system_root_value.h"

namespace util {

// Drops every trailing '/', not just one: root "/r//" with "/etc" gives "/r/etc".
std::string prefix_system_path(std::string_view root, std::string_view absolute_path) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  std::string path(root);
  path.append(absolute_path);
  return path;
}

const std::string& system_root() {
  static const std::string root = prefix_system_path(OSKEL_SYSTEM_ROOT_VALUE, "");
  return root;
}

std::string system_path(std::string_view absolute_path) {
  return prefix_system_path(system_root(), absolute_path);
}

}  // namespace util
