#include "servicemgrlib/servicemgr_section.h"

namespace servicemgrlib {

logging::log_section_t& servicemgr_section() {
  static logging::log_section_t section("servicemgr");
  return section;
}

namespace {
logging::log_section_t& g_section = servicemgr_section();
}  // namespace

}  // namespace servicemgrlib
