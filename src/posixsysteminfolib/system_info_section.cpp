#include "posixsysteminfolib/system_info_section.h"

namespace posixsysteminfolib {

logging::log_section_t& system_info_section() {
  // Never destroyed: threads still running at exit may log.
  static logging::log_section_t* const section = new logging::log_section_t("posix_system_info");
  return *section;
}

namespace {
logging::log_section_t& g_section = system_info_section();
}  // namespace

}  // namespace posixsysteminfolib
