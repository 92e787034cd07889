#include "api/installer_section.h"

namespace oskelinstaller {

logging::log_section_t& installer_section() {
  // Never destroyed: threads still running at exit may log.
  static logging::log_section_t* const section = new logging::log_section_t("installer");
  return *section;
}

namespace {
logging::log_section_t& g_section = installer_section();
}  // namespace

}  // namespace oskelinstaller
