#pragma once

#include <functional>
#include <string>
#include <vector>

// The block that opens every log session: product and program, process, build and host. Written
// through the "" and "wdrcommonlib" sections at the calling thread's depth:
//
//   ====...====                      (84 "=")
//   {
//     Oskel Agent for Linux: <program>.
//     PID: ..., Version: ..., Build edition: ..., Build date: dd/mm/yyyy, hostname: ...
//     hostIP
//       <one address per line>
//   }
namespace logging {

// With the completion-mode flag only the rule and the "BASH COMPLETE MODE" rule are written. A
// standard exception while writing is logged as one error record and ends the block early; the header
// never throws one.
void WriteLogHeader(const std::string& programName, bool completionMode);
// The host-name line, then the host-address block.
void WriteLogHostInfo();
// "hostname: <name>", empty behind the blank when the name cannot be read.
void WriteLogHostName();
// "hostIP" and the addresses one level deeper; a failed collection is a warning, not a failure.
void WriteLogHostIpAddresses();
// The first text, then the others one level deeper. Nothing for an empty list.
void WriteLogLines(const std::vector<std::string>& lines);

namespace detail {

// Where the header takes its host facts from: posix::get_host_name_safe and
// io::net::GetLocalIpAddresses unless replaced.
struct log_host_sources_t {
  std::function<std::string()> hostName;
  std::function<std::vector<std::string>()> ipAddresses;
};

// Installs other sources (for tests) and returns the ones they replace.
log_host_sources_t set_log_host_sources(const log_host_sources_t& sources);

}  // namespace detail

}  // namespace logging
