/*
 * Writes the session header and the host facts into the log through the default and common-library
 * sections, at the calling thread's indentation. The host-name and address lookups go through a
 * replaceable pair of function objects held in a function-local static. Tests can swap that pair
 * with set_log_host_sources and later restore the pair it returns. WriteLogHeader ties the other
 * writers together: a rule, then a braced block of build and process lines that ends with the
 * host-name and address lines.
 */
#include "logfile/log_header.h"

#include <exception>

#include "base/process_clock.h"
#include "buildinfo/build_info.h"
#include "logging/common_lib_section.h"
#include "logging/report_helpers.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "net/local_ip_addresses.h"
#include "posix/host_name.h"
#include "text/format_message.h"

namespace logging {

namespace {

const char kRule[] = "====================================================================================";
const char kCompletionModeRule[] =
    "============================= BASH COMPLETE MODE ===================================";

// As a function-local static the default pair is built on first use, so it exists before any
// caller can replace it, whatever the order of static initialisation.
detail::log_host_sources_t& host_sources() {
  static detail::log_host_sources_t sources{&posix::get_host_name_safe, &io::net::GetLocalIpAddresses};
  return sources;
}

}  // namespace

namespace detail {

log_host_sources_t set_log_host_sources(const log_host_sources_t& sources) {
  // The current pair is copied before the assignment, so the caller can pass the result back later
  // to restore the defaults.
  const log_host_sources_t previous = host_sources();
  host_sources() = sources;
  return previous;
}

}  // namespace detail

void WriteLogHeader(const std::string& programName, bool completionMode) {
  try {
    default_section().info(kRule);
    if (completionMode) {
      default_section().info(kCompletionModeRule);
      return;
    }
    log_section_t& section = common_lib_section();
    section.info("{");
    {
      // Everything up to the closing brace is indented one level; the scope ends before "}" is
      // written, so the brace lines up with "{".
      scoped_indent_t indent;
      section.info(util::format_message("%1: %2.", GetBuildProductName(), programName));
      section.info(util::format_message("PID: %1", std::to_string(util::get_current_process_id())));
      section.info(util::format_message("Version: %1", GetBuildVersion()));
      section.info(util::format_message("Build edition: %1", GetBuildEdition()));
      section.info(util::format_message("Build date: %1", GetBuildDate().ToString("%d/%m/%Y")));
      WriteLogHostName();
      WriteLogHostIpAddresses();
    }
    section.info("}");
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

void WriteLogHostInfo() {
  WriteLogHostName();
  WriteLogHostIpAddresses();
}

void WriteLogHostName() {
  common_lib_section().info(util::format_message("hostname: %1", host_sources().hostName()));
}

void WriteLogHostIpAddresses() {
  log_section_t& section = common_lib_section();
  section.info("hostIP");
  try {
    scoped_indent_t indent;
    // Collecting the addresses may throw; because that happens inside the try, lines already
    // written stay and the failure becomes a single warning.
    for (const std::string& address : host_sources().ipAddresses()) {
      section.info(address);
    }
  } catch (const std::exception& e) {
    section.warning_with_exception("Failed to take host ip ", e);
  }
}

void WriteLogLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  log_section_t& section = common_lib_section();
  section.info(lines.front());
  scoped_indent_t indent;
  for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
    section.info(*line);
  }
}

}  // namespace logging
