/*
 * Starts, reconfigures and stops the process-wide log. The start-up paths build a receiver through
 * the receiver factories and install the rotation hooks the process log uses for its size checks.
 * They then attach the receiver with its masking and rotation settings and tell the signal layer
 * the file path. Lines gathered along the way are written only afterwards, through
 * write_log_lines. The debug flag is a process-wide atomic, set by init_log or by the "debug"
 * option and read by is_debug_log.
 */
#include "logfile/log_startup.h"

#include <atomic>
#include <exception>
#include <iostream>

#include "base/process_clock.h"
#include "fs/fs_operations.h"
#include "logfile/log_limits.h"
#include "logfile/log_receivers.h"
#include "logfile/log_rotation.h"
#include "logging/log_section.h"
#include "logging/process_log.h"
#include "text/number_text.h"
#include "text/packed_log_name.h"
#include "text/split_join.h"
// The log start-up tells the crash logger, on the POSIX floor, where the log file is.
#include "posix/signal_setup.h"

namespace logging {

namespace {

std::atomic<bool> g_debug(false);

const char kErrorPrefix[] = "Error: ";

// This reads the options-file limit, not the values passed to set_log_limits.
uint64_t rotation_size_limit() { return receiver::log_limits_t::instance().get_max_size(); }

// The process log, a layer below, runs its size check through these hooks.
void fill_size_check_hooks() {
  // These calls run before each receiver attach and each explicit check in this file, so the hooks
  // are in place by then.
  log_t::set_size_check(&receiver::rotate_if_needed);
  log_t::set_size_limit(&rotation_size_limit);
}

}  // namespace

void init_log(const std::string& path, bool debug, bool mask, bool rotate, bool nofollow) {
  g_debug = debug;
  std::vector<std::string> paths;
  // An empty path leaves the list empty, which init_log_file turns into a standard-output
  // receiver.
  if (!path.empty()) {
    paths.push_back(path);
  }
  std::vector<std::string> lines;
  init_log_file(paths, mask, rotate, nofollow, lines);
  // The collected lines reach the log only now, after the receiver step.
  write_log_lines(lines);
}

bool init_log_file(const std::vector<std::string>& paths, bool mask, bool rotate, bool nofollow,
                   std::vector<std::string>& lines) {
  lines.push_back("LOG: Initializing log file for process with PID " +
                  util::to_string(util::get_current_process_id()));
  const receiver::log_file_ptr_t receiver =
      paths.empty() ? receiver::make_stdout_log(lines) : receiver::make_file_log(paths, nofollow, lines);
  // When no receiver was made, the log's current receiver and settings are left untouched; the
  // error lines are already in `lines`.
  if (!receiver) {
    return false;
  }
  fill_size_check_hooks();
  const boost::shared_ptr<log_t> log = log_t::instance();
  log->set_receiver(receiver);
  log->set_masking(mask);
  log->set_rotation(rotate);
  if (!paths.empty()) {
    try {
      // The receiver's own path is used rather than the candidate, since the locked file may carry
      // a numbered or fallback name.
      posix::SetSignalLogFilePath(receiver->path());
    } catch (const std::exception& e) {
      // The log itself works; only crash reports will not reach it.
      lines.push_back(kErrorPrefix + std::string(e.what()));
    }
  }
  return true;
}

void set_log_limits(uint64_t max_size, uint32_t max_count) {
  fill_size_check_hooks();
  const boost::shared_ptr<log_t> log = log_t::instance();
  log->set_limits(max_size, max_count);
  // The check runs right away, so a log already at its limit is handled now rather than at its
  // next check.
  log->check_rotation();
}

void shutdown_log() { log_t::instance()->stop(); }

std::string get_log_path() {
  const receiver::log_file_ptr_t receiver = log_t::instance()->get_receiver();
  return receiver ? receiver->path() : std::string();
}

bool is_debug_log() { return g_debug; }

bool parse_log_options(const std::string& options, std::vector<std::string>& paths,
                       std::vector<std::string>& lines, bool& cleanup, bool& nofollow) {
  lines.push_back("LOG: Parsing log parameters ...");
  std::vector<std::string> tokens;
  util::split(options, ',', tokens, false);
  bool found = false;
  for (const std::string& token : tokens) {
    // For example, "debug,+x,/var/log/a" sets debug, skips "+x" and adds one path from the third
    // token, while "flush,cout" finds no path and returns false.
    if (token.empty() || token == "flush" || token == "cout" || token == "cerr" || token[0] == '+' ||
        token[0] == '-') {
      continue;
    }
    if (token == "debug") {
      g_debug = true;
    } else if (token == "cleanup") {
      cleanup = true;
    } else if (token == "nofollow") {
      nofollow = true;
    } else {
      paths.push_back(util::unpack_log_name(token));
      found = true;
    }
  }
  return found;
}

void init_log_from_options(const std::string& options, bool mask) {
  std::vector<std::string> paths;
  std::vector<std::string> lines;
  bool cleanup = false;
  bool nofollow = false;
  // "cleanup" is what turns rotation on here.
  if (parse_log_options(options, paths, lines, cleanup, nofollow) &&
      init_log_file(paths, mask, cleanup, nofollow, lines)) {
    lines.push_back("LOG: " + get_log_path());
  } else {
    lines.push_back("LOG: <error, logs disabled>");
  }
  write_log_lines(lines);
}

void init_log_from_options_safe(const std::string& options, bool mask) {
  try {
    init_log_from_options(options, mask);
  } catch (const std::exception& e) {
    std::cout << "Unable to create log," << e.what() << std::endl;
  }
}

void recreate_log_file() {
  std::vector<std::string> lines{"LOG: Recreating log file ..."};
  const std::string path = get_log_path();
  if (path.empty()) {
    return;
  }
  const boost::shared_ptr<log_t> log = log_t::instance();
  // Releases the file's lock and closes it before it is deleted.
  log->set_receiver(receiver::log_file_ptr_t());
  util::fs_remove_file(path);
  // Never through a symbolic link planted at the path in the meantime.
  const receiver::log_file_ptr_t receiver = receiver::make_single_file_log(path, true, lines);
  // If reopening fails, the log stays without a receiver and the collected error lines are not
  // written.
  if (!receiver) {
    return;
  }
  log->set_receiver(receiver);
  write_log_lines(lines);
}

void write_log_lines(const std::vector<std::string>& lines) {
  // Each call writes through a fresh section with the default name.
  log_section_t section;
  for (const std::string& line : lines) {
    section.info(line);
  }
}

}  // namespace logging
