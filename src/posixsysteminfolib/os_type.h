#pragma once

#include <cstdint>
#include <string>

namespace posixsysteminfolib {
namespace system {

// The kind of operating system; the values are stored and compared by number. The enumerators are
// capitalised: GCC on Solaris predefines the macro `sun` outside strict standard modes.
enum class EOsType : std::int32_t {
  Unknown = 0,
  Rhel = 1,
  Centos = 2,
  Ol = 3,
  Debian = 4,
  Ubuntu = 5,
  Sles = 6,
  OpensuseTumbleweed = 7,
  OpensuseLeap = 8,
  Fedora = 9,
  Amzn = 10,
  Rocky = 11,
  AlmaLinux = 12,
  MacOS = 13,
  Sun = 14,
  Aix = 15,
};

// Text forms of EOsType: the os-release identifiers, which the XML form of the distribution record
// also carries.
class COsType {
 public:
  // "unknown", "rhel", ..., "sun", "aix"; any other value throws.
  static std::string ToString(EOsType type);
  // Case-insensitive; an unknown identifier (including "unknown" and "macOS") gives Unknown and a
  // warning. "sles_sap" and "sled" are read as Sles.
  static EOsType FromId(const std::string& id);
  // FromId, for texts written by ToString.
  static EOsType FromString(const std::string& text);
};

}  // namespace system
}  // namespace posixsysteminfolib
