#include "logging/common_lib_section.h"

namespace logging {

log_section_t& common_lib_section() {
  // Never destroyed: threads still running at exit may log.
  static log_section_t* const section = new log_section_t("wdrcommonlib");
  return *section;
}

namespace {

struct common_lib_section_builder_t {
  common_lib_section_builder_t() { common_lib_section(); }
} g_common_lib_section;

}  // namespace

}  // namespace logging
