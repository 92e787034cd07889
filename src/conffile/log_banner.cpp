#include "conffile/log_banner.h"

#include <exception>

#include "base/process_clock.h"
#include "buildinfo/build_info.h"
#include "logging/common_lib_section.h"
#include "logging/report_helpers.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "text/format_text.h"

namespace wdrcommonlib {

void WriteLogBanner(std::string text) {
  try {
    logging::default_section().info(std::string(84, '='));
    logging::log_section_t& log = logging::common_lib_section();
    log.info("{");
    {
      logging::scoped_indent_t indent;
      log.info(util::format_text("%1: %2.", GetBuildProductName(), text));
      log.info(util::format_text("Version: %1", GetBuildVersion()));
      log.info(util::format_text("PID: %1", std::to_string(util::get_current_process_id())));
    }
    log.info("}");
  } catch (const std::exception& e) {
    logging::log_exception(e);
  }
}

}  // namespace wdrcommonlib
