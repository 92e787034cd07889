#pragma once

#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "logging/log_file.h"

// Making the receivers of the process log. The factories never throw: a failure becomes two lines
// "Error: ..." appended to the caller's start-up lines, and an empty pointer.
namespace logging {
namespace receiver {

typedef boost::shared_ptr<log_file_t> log_file_ptr_t;

log_file_ptr_t make_stdout_log(std::vector<std::string>& lines);

// The first candidate path that can be created, else the fallback place of the first one, opened
// locked (stepping to numbered names while other processes hold them) and rotated at once when it is
// already at its size limit. `nofollow` refuses a symbolic link at the path opened; a file in the
// fallback folder is always opened that way.
log_file_ptr_t make_file_log(const std::vector<std::string>& paths, bool nofollow,
                             std::vector<std::string>& lines);
log_file_ptr_t make_single_file_log(const std::string& path, bool nofollow, std::vector<std::string>& lines);

// Creates the parent folders (02775) and the file if missing, never through a symbolic link, and
// leaves the file with mode 0664 and its content.
void create_log_file(const std::string& path);
std::string choose_log_path(const std::vector<std::string>& paths);
std::string create_log_file_or_alternative(const std::string& path);

// "/tmp/OskelBackup/" (under the system root) and the file name. The folder is created 0700 and must
// be a real directory of the effective user that neither its group nor others may write, since any
// local user could have made it first. Without a fallback place, the last failure is thrown again.
std::string get_alternative_log_path(const std::string& path, const std::exception_ptr& last_failure);

// "/x/a.log" with "1" gives "/x/a_1.log" (the extension keeps its letter case), "/x/a.txt" gives
// "/x/a.txt_1.log" and "/x/a." gives "/x/a_1".
std::string make_alternative_name(const std::string& path, const std::string& number);
// Index 0 is the path itself.
std::string make_candidate_name(const std::string& path, int index);

// The path, or the first of its numbered names 1 to 999 that no other process holds locked. Throws
// "All log files are locked." after 1000 locked names; other failures pass unchanged.
std::pair<log_file_ptr_t, std::string> open_locked_log_file(const std::string& path, bool nofollow);

}  // namespace receiver
}  // namespace logging
