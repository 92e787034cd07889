#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starting, configuring and stopping the process log. The start-up functions collect their progress
// and error lines while no receiver exists and write them, as info lines on a short-lived section with
// the empty name, once one is attached; receiver failures become such lines instead of exceptions.
namespace logging {

// An empty path logs to standard output.
void init_log(const std::string& path, bool debug, bool mask, bool rotate, bool nofollow);
// The first candidate that can be opened, or standard output for an empty list; true when a receiver
// was attached. The crash logger is told the path of the file actually opened.
bool init_log_file(const std::vector<std::string>& paths, bool mask, bool rotate, bool nofollow,
                   std::vector<std::string>& lines);
// Keeps the values in the process log and runs the size check once; a failing check reaches the
// caller. The check itself takes its limits from the agent's options file.
void set_log_limits(uint64_t max_size, uint32_t max_count);
// Every later record is dropped.
void shutdown_log();
// "" while no receiver is attached.
std::string get_log_path();
bool is_debug_log();

// Options are comma-separated: "debug", "cleanup" (rotation on), "nofollow", the ignored "flush",
// "cout", "cerr" and anything beginning with '+' or '-'; every other token is a packed log path. True
// when at least one path was found. The flags are only ever set to true.
bool parse_log_options(const std::string& options, std::vector<std::string>& paths,
                       std::vector<std::string>& lines, bool& cleanup, bool& nofollow);
void init_log_from_options(const std::string& options, bool mask);
// The same, reporting a failure on standard output instead of throwing it.
void init_log_from_options_safe(const std::string& options, bool mask);
// Deletes the current log file and opens it anew; masking, rotation and the crash log path stay.
void recreate_log_file();
void write_log_lines(const std::vector<std::string>& lines);

}  // namespace logging
