#include "installer/installer_lib_section.h"

namespace oskelinstaller {

logging::log_section_t& installer_lib_section() {
  // Never destroyed: threads still running at exit may log.
  static logging::log_section_t* const section = new logging::log_section_t("installer_lib");
  return *section;
}

namespace {
logging::log_section_t& g_section = installer_lib_section();
}  // namespace

}  // namespace oskelinstaller
