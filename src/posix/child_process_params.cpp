/*
 * Constructors and chained setters for the start parameters of a child process; each setter stores
 * one value and returns the object so calls can be chained, and nothing is checked here.
 */
#include "posix/child_process_params.h"

namespace posix {

SChildProcessParams::SChildProcessParams(const std::vector<std::string>& arguments,
                                         logging::log_section_t& section)
    : logSection(section), args(arguments) {}

// The views are copied into owned strings, so the parameters no longer depend on the storage the
// views point into; this form also turns redirection of the standard streams off.
SChildProcessParams::SChildProcessParams(const std::vector<std::string_view>& arguments,
                                         logging::log_section_t& section)
    : logSection(section), args(arguments.begin(), arguments.end()), redirectStdio(false) {}

SChildProcessParams& SChildProcessParams::SetRunAsUser(const std::string& user) {
  runAsUser = user;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetPipeFdsArgName(const std::string& name) {
  pipeFdsArgName = name;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetCloseOtherDescriptors(bool close) {
  closeOtherDescriptors = close;
  return *this;
}

// Stored inverted: passing true clears suppressCommandLog, so the default of false means the
// command is logged.
SChildProcessParams& SChildProcessParams::SetLogCommand(bool log) {
  suppressCommandLog = !log;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetLogAsShellLine(bool shellLine) {
  logAsShellLine = shellLine;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetResetSignals(bool reset) {
  resetSignals = reset;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetUmask(const std::optional<int>& mask) {
  umask = mask;
  return *this;
}

SChildProcessParams& SChildProcessParams::SetOutputBound(const std::optional<std::size_t>& bound) {
  outputBound = bound;
  return *this;
}

}  // namespace posix
