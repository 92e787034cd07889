#pragma once

#include "logging/log_section.h"

// The sixteen process-wide sections of the logging module. All are built during static
// initialisation, in the order below, and never destroyed, so that threads still running at exit and
// other files' static destructors can log; a use from another source file's static initialiser builds
// the section early instead of finding it unbuilt.
namespace logging {

log_section_t& default_section();  // the empty name
log_section_t& dmn_section();
log_section_t& cli_section();
log_section_t& srv_section();
log_section_t& prt_section();
log_section_t& drv_section();
log_section_t& stg_section();
log_section_t& cpl_section();
log_section_t& bkp_section();
log_section_t& nfs_section();
log_section_t& rpc_section();
// On a private log whose receiver drops every line: nothing written here reaches the log file.
log_section_t& dbg_section();
log_section_t& vhd_section();
log_section_t& azure_section();
log_section_t& mnt_section();
log_section_t& dt_section();  // "dt " with its blank

}  // namespace logging
