#include "installer/installer_lib_section.h"

namespace oskelinstaller {

logging::log_section_t& installer_lib_section() {
  static logging::log_section_t section("installer_lib");
  return section;
}

namespace {
logging::log_section_t& g_section = installer_lib_section();
}  // namespace

}  // namespace oskelinstaller
