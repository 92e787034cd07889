#include "installer/oskel_product.h"

#include <exception>

#include "installer/installer_lib_section.h"
#include "posixsysteminfolib/system_info.h"
#include "text/format_text.h"

namespace oskelinstaller {

bool IsUtilityAvailable(const std::string& name) {
  try {
    return !posixsysteminfolib::GetBinaryFullPath(name).empty();
  } catch (const std::exception&) {
    installer_lib_section().info(util::format_text("Utility [%1] is not found.", name));
    return false;
  }
}

}  // namespace oskelinstaller
