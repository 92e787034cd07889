#include "servicemgrlib/servicemgr_section.h"

namespace servicemgrlib {

logging::log_section_t& servicemgr_section() {
  // Never destroyed: threads still running at exit may log.
  static logging::log_section_t* const section = new logging::log_section_t("servicemgr");
  return *section;
}

namespace {
logging::log_section_t& g_section = servicemgr_section();
}  // namespace

}  // namespace servicemgrlib
