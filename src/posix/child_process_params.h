#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logging {
class log_section_t;
}

namespace posix {

// How a child process is started; read once by the child process while it starts. The program path
// is passed beside it.
struct SChildProcessParams {
  // Every caller uses this form: standard streams go through pipes.
  SChildProcessParams(const std::vector<std::string>& args, logging::log_section_t& logSection);
  // Standard streams are not redirected with this form.
  SChildProcessParams(const std::vector<std::string_view>& args, logging::log_section_t& logSection);

  SChildProcessParams& SetRunAsUser(const std::string& user);
  SChildProcessParams& SetPipeFdsArgName(const std::string& name);
  SChildProcessParams& SetCloseOtherDescriptors(bool close);
  SChildProcessParams& SetLogCommand(bool log);
  SChildProcessParams& SetLogAsShellLine(bool shellLine);
  SChildProcessParams& SetResetSignals(bool reset);
  SChildProcessParams& SetUmask(const std::optional<int>& mask);
  SChildProcessParams& SetOutputBound(const std::optional<std::size_t>& bound);

  // Start line and destructor errors of the child process; must outlive it.
  logging::log_section_t& logSection;
  std::vector<std::string> args;
  // Set in the child in ascending name order over the inherited environment.
  std::map<std::string, std::string> env;
  // This platform cannot drop privileges: a child started with a user fails.
  std::optional<std::string> runAsUser;
  // When set, the child gets this name and "<stdin read fd>:<stdout write fd>" after args.
  std::string pipeFdsArgName;
  bool redirectStdio = true;
  // Closes descriptors 3 to 1023 in the child, except its pipe ends.
  bool closeOtherDescriptors = false;
  bool suppressCommandLog = false;
  bool logAsShellLine = false;
  // Empties the signal mask and restores the default disposition of signals 1 to 31 in the child.
  bool resetSignals = true;
  std::optional<int> umask;
  // The most bytes of each output stream's text (up to its first NUL byte) that the child process's
  // own readers gather; a longer text is read to its end and dropped, and RunProcess fails for it.
  // Unset: no bound.
  std::optional<std::size_t> outputBound;
};

}  // namespace posix
