/*
 * Defines the sixteen section accessors as function-local pointers to sections that are allocated
 * once and never deleted. A file-scope object calls every accessor from its constructor, so the
 * sections exist in a fixed order. Only the debug section is given a log of its own.
 */
#include "logging/standard_sections.h"

#include <boost/make_shared.hpp>

#include "logging/output_debug_string_log.h"

namespace logging {

namespace {

// Each call makes a separate log on a new receiver; only dbg_section's one-time initialiser calls
// it.
boost::shared_ptr<log_t> make_debug_log() {
  return boost::make_shared<log_t>(boost::make_shared<receiver::COutputDebugStringLog>());
}

}  // namespace

// Never destroyed (see the header).
#define OSKEL_STANDARD_SECTION(function, ...)                             \
  log_section_t& function() {                                             \
    static log_section_t* const section = new log_section_t(__VA_ARGS__); \
    return *section;                                                      \
  }

// The first macro argument names the accessor and the others go to the log_section_t constructor.
// The static pointer is initialised once, on the first call, and C++11 makes that initialisation
// thread-safe.
OSKEL_STANDARD_SECTION(default_section, "")
OSKEL_STANDARD_SECTION(dmn_section, "dmn")
OSKEL_STANDARD_SECTION(cli_section, "cli")
OSKEL_STANDARD_SECTION(srv_section, "srv")
OSKEL_STANDARD_SECTION(prt_section, "prt")
OSKEL_STANDARD_SECTION(drv_section, "drv")
OSKEL_STANDARD_SECTION(stg_section, "stg")
OSKEL_STANDARD_SECTION(cpl_section, "cpl")
OSKEL_STANDARD_SECTION(bkp_section, "bkp")
OSKEL_STANDARD_SECTION(nfs_section, "nfs")
OSKEL_STANDARD_SECTION(rpc_section, "rpc")
OSKEL_STANDARD_SECTION(dbg_section, "dbg", make_debug_log())
OSKEL_STANDARD_SECTION(vhd_section, "vhd")
OSKEL_STANDARD_SECTION(azure_section, "azure")
OSKEL_STANDARD_SECTION(mnt_section, "mnt")
OSKEL_STANDARD_SECTION(dt_section, "dt ")

#undef OSKEL_STANDARD_SECTION

namespace {

// Builds all sixteen in their order during static initialisation, as every module builds its own.
struct standard_sections_builder_t {
  // Calling an accessor is enough to build its section; the returned references are dropped.
  standard_sections_builder_t() {
    default_section();
    dmn_section();
    cli_section();
    srv_section();
    prt_section();
    drv_section();
    stg_section();
    cpl_section();
    bkp_section();
    nfs_section();
    rpc_section();
    dbg_section();
    vhd_section();
    azure_section();
    mnt_section();
    dt_section();
  }
} g_standard_sections;

}  // namespace

}  // namespace logging
