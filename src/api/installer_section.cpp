#include "api/installer_section.h"

namespace oskelinstaller {

logging::log_section_t& installer_section() {
  static logging::log_section_t section("installer");
  return section;
}

namespace {
logging::log_section_t& g_section = installer_section();
}  // namespace

}  // namespace oskelinstaller
