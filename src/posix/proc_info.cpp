/*
 * Reads /proc to describe processes. A process folder gives the NUL-separated command line from
 * cmdline and the executable from the exe link. FindProcessesByExecutable walks the directory
 * entries with hex-digit names, matching either against a path. FindProcessesLockingFile stats the
 * file and matches its device and inode against /proc/locks. Read failures become empty results or
 * null records; only a failure to list /proc itself is rethrown with a message.
 */
#include "posix/proc_info.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "exc/rethrow.h"
#include "fs/fs_objects.h"
#include "fs/path_composition.h"
#include "fs/path_utils.h"
#include "logging/standard_sections.h"
#include "posix/posix_file.h"
#include "text/hex_text.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/split_join.h"

namespace posix {
namespace proc {
namespace {

// /proc is the kernel's, never under the system root.
const char kProcRoot[] = "/proc";

std::string process_folder(int32_t pid) { return util::fs_combine_path(kProcRoot, std::to_string(pid)); }

process_info_ptr_t make_record(const std::string& folder, int32_t pid,
                               const std::vector<std::string>& commandLine) {
  std::string executable;
  // A process whose exe link is missing or is not a link gets no record, so callers see null.
  if (!GetExecutablePath(folder, executable)) return process_info_ptr_t();
  process_info_ptr_t record = std::make_shared<SProcessInfo>();
  record->pid = pid;
  record->executable = executable;
  record->commandLine = commandLine;
  return record;
}

// `text` is the target name itself or ends in "/<name>".
bool names_program(const std::string& text, const std::string& path, const std::string& name) {
  // For a search of /usr/bin/tool, both "/usr/bin/tool" and "/opt/tool" match, because only the
  // last path component is compared against the name.
  return text == path || CPathUtils::GetFileName(text) == name;
}

}  // namespace

std::vector<std::string> ReadCommandLine(const std::string& processFolder) {
  std::vector<std::string> pieces;
  std::ifstream in(util::fs_combine_path(processFolder, "cmdline"), std::ios::binary);
  if (!in) return pieces;
  std::string piece;
  // For "a\0b\0" the pieces are "a" and "b"; the next read extracts nothing and fails, which ends
  // the loop.
  while (std::getline(in, piece, '\0')) {
    // A rest without its terminating NUL is no piece.
    if (in.eof()) break;
    pieces.push_back(piece);
  }
  return pieces;
}

bool GetExecutablePath(const std::string& processFolder, std::string& out) {
  const std::string exe = util::fs_combine_path(processFolder, "exe");
  // ReadLink is reached only for an existing link, and anything it throws passes to the caller.
  if (!util::fs_exists(exe) || !posix_file_t::IsSymbolicLink(exe)) return false;
  out = posix_file_t::ReadLink(exe);
  return true;
}

process_info_ptr_t GetProcessInfo(int32_t pid) {
  const std::string folder = process_folder(pid);
  // A missing folder means the process is gone, so null is returned without reading anything.
  if (!util::fs_exists(folder)) return process_info_ptr_t();
  try {
    const std::vector<std::string> commandLine = ReadCommandLine(folder);
    if (commandLine.empty()) return process_info_ptr_t();
    return make_record(folder, pid, commandLine);
  } catch (const std::exception&) {
    return process_info_ptr_t();
  }
}

std::vector<process_info_ptr_t> FindProcessesByExecutable(const std::string& path) {
  const std::string name = CPathUtils::GetFileName(path);
  std::vector<process_info_ptr_t> found;
  try {
    // A failure of the iteration itself reaches the outer catch. A failure on one entry is logged
    // by the inner catch, and the walk goes on.
    for (boost::filesystem::directory_iterator it(kProcRoot), end; it != end; ++it) {
      const std::string entry = it->path().string();
      try {
        const std::string entryName = it->path().filename().string();
        // Entries whose name fails is_hex_string, and entries that are not directories, are
        // skipped.
        if (entryName.empty() || !util::is_hex_string(std::wstring(entryName.begin(), entryName.end())) ||
            !boost::filesystem::is_directory(it->status())) {
          continue;
        }
        const int32_t pid = static_cast<int32_t>(util::stream_to_int32(entryName));
        const std::vector<std::string> commandLine = ReadCommandLine(entry);
        // The command line is tried first; make_record still yields null when the exe link cannot
        // be read.
        if (!commandLine.empty() && names_program(commandLine[0], path, name)) {
          found.push_back(make_record(entry, pid, commandLine));
          continue;
        }
        std::string executable;
        // The exe link is consulted only when the command line did not match, and this record is
        // built directly, so it is never null.
        if (GetExecutablePath(entry, executable) && names_program(executable, path, name)) {
          process_info_ptr_t record = std::make_shared<SProcessInfo>();
          record->pid = pid;
          record->executable = executable;
          record->commandLine = commandLine;
          found.push_back(record);
        }
      } catch (const std::exception& e) {
        logging::default_section().error_with_exception_fmt1("Failed to read process information at %1",
                                                             entry, e);
      }
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Failed to iterate /proc. File system error: %1", e.what(), e);
  }
  return found;
}

std::vector<int32_t> ReadLockHolders(const std::string& locks, dev_t device, uint64_t inode) {
  std::vector<int32_t> holders;
  std::vector<std::string> lines;
  util::split(locks, '\n', lines, false);
  for (const std::string& line : lines) {
    try {
      // "1: POSIX  ADVISORY  WRITE 4242 08:01:131090 0 EOF"; a blocked waiter adds "->".
      std::vector<std::string> tokens;
      util::split(line, " \t", tokens, false);
      // A blocked waiter's line has one extra token, so it fails this count and is skipped.
      if (tokens.size() != 8) continue;
      if (tokens[1] != "FLOCK" && tokens[1] != "POSIX") continue;
      std::vector<std::string> numbers;
      // tokens[5] is major:minor:inode, with major and minor in hex and the inode in decimal. For
      // "08:01:131090", makedev(8,1) must equal device and 131090 must equal inode.
      util::split(tokens[5], ":", numbers, true);
      if (numbers.size() != 3) continue;
      if (makedev(util::parse_ulong(numbers[0], 16), util::parse_ulong(numbers[1], 16)) != device ||
          util::parse_uint64(numbers[2], 10) != inode) {
        continue;
      }
      const long number = util::parse_long(tokens[4], 10);
      const auto pid = static_cast<int32_t>(number);
      // A value that changes when narrowed to int32_t is not a valid pid and is skipped.
      if (pid != number) continue;
      if (std::find(holders.begin(), holders.end(), pid) == holders.end()) holders.push_back(pid);
    } catch (const std::exception&) {
      // A number the line cannot hold: not a lock this file can have.
    }
  }
  return holders;
}

std::vector<process_info_ptr_t> FindProcessesLockingFile(const std::string& path) {
  std::vector<process_info_ptr_t> found;
  struct stat info;
  // A file that cannot be stat'ed has no device and inode to match, so there are no holders.
  if (::stat(path.c_str(), &info) != 0) return found;
  std::ifstream file(util::fs_combine_path(kProcRoot, "locks"));
  if (!file) return found;
  std::ostringstream locks;
  locks << file.rdbuf();
  for (const int32_t pid : ReadLockHolders(locks.str(), info.st_dev, static_cast<uint64_t>(info.st_ino))) {
    process_info_ptr_t record = GetProcessInfo(pid);
    // A holder that has exited or has an empty command line still appears, with only its pid.
    if (!record) {
      record = std::make_shared<SProcessInfo>();
      record->pid = pid;
    }
    found.push_back(record);
  }
  return found;
}

}  // namespace proc

// Each call walks all of /proc, and it throws when /proc cannot be listed.
bool IsProcessRunning(const std::string& path) { return !proc::FindProcessesByExecutable(path).empty(); }

}  // namespace posix
