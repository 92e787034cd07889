#pragma once

#include <string>

#include "base/byte_array.h"
#include "fs/posix_xattrs.h"

// Extended attributes of a file. The records name attributes without a namespace; on this system they
// live in the "user." namespace, so a name "n" is the attribute "user.n", and no other namespace is
// ever listed or written (stored metadata cannot set security.* or trusted.* attributes).
class CXAttrUtil {
 public:
  // Replaces the whole value. `followLink` only shows in the messages: the descriptor decides.
  static void SetXattr(int fd, const std::string& name, const cnt::array_t<char>& value, bool followLink);
  static cnt::array_t<char> GetXattr(int fd, const std::string& name, bool followLink);
  // The user.* attributes, prefix removed, with their values, in the system's order. A file system
  // without extended attributes gives an empty list.
  static PosixXattrs ListXattrs(const std::string& path, bool followLink);

  // "user." followed by the name.
  static std::string ToSystemName(const std::string& name);
};
