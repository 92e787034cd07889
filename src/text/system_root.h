#pragma once

#include <string>
#include <string_view>

namespace util {

// The compile-time prefix in front of every fixed system path. Empty on the target system, where
// the paths are exactly the documented ones; development builds point it at a private directory
// that holds the stand-in tools and the /etc, /var and /tmp the program writes to.
// There is deliberately no run-time override: the program runs as root.
const std::string& system_root();

// `absolute_path` ("/etc/oskel", "/usr/sbin/svcadm", ...) under the system root.
std::string system_path(std::string_view absolute_path);

// `absolute_path` under `root`; a trailing '/' of `root` is dropped, an empty root changes nothing.
std::string prefix_system_path(std::string_view root, std::string_view absolute_path);

}  // namespace util
