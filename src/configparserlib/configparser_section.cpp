#include "configparserlib/configparser_section.h"

namespace configparserlib {

logging::log_section_t& configparser_section() {
  // Never destroyed: threads still running at exit may log.
  static logging::log_section_t* const section = new logging::log_section_t("configparser");
  return *section;
}

namespace {
// Builds the section before main, as the library's other static sections are.
logging::log_section_t& g_section = configparser_section();
}  // namespace

}  // namespace configparserlib
