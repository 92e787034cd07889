#include "logging/common_lib_section.h"

namespace logging {

log_section_t& common_lib_section() {
  static log_section_t section("wdrcommonlib");
  return section;
}

namespace {

struct common_lib_section_builder_t {
  common_lib_section_builder_t() { common_lib_section(); }
} g_common_lib_section;

}  // namespace

}  // namespace logging
