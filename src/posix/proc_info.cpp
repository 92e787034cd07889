#include "posix/proc_info.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <boost/filesystem.hpp>
#include <exception>
#include <fstream>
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
  if (!GetExecutablePath(folder, executable)) return process_info_ptr_t();
  process_info_ptr_t record = std::make_shared<SProcessInfo>();
  record->pid = pid;
  record->executable = executable;
  record->commandLine = commandLine;
  return record;
}

// `text` is the target name itself or ends in "/<name>".
bool names_program(const std::string& text, const std::string& path, const std::string& name) {
  return text == path || CPathUtils::GetFileName(text) == name;
}

}  // namespace

std::vector<std::string> ReadCommandLine(const std::string& processFolder) {
  std::vector<std::string> pieces;
  std::ifstream in(util::fs_combine_path(processFolder, "cmdline"), std::ios::binary);
  if (!in) return pieces;
  std::string piece;
  while (std::getline(in, piece, '\0')) {
    // A rest without its terminating NUL is no piece.
    if (in.eof()) break;
    pieces.push_back(piece);
  }
  return pieces;
}

bool GetExecutablePath(const std::string& processFolder, std::string& out) {
  const std::string exe = util::fs_combine_path(processFolder, "exe");
  if (!util::fs_exists(exe) || !posix_file_t::IsSymbolicLink(exe)) return false;
  out = posix_file_t::ReadLink(exe);
  return true;
}

process_info_ptr_t GetProcessInfo(int32_t pid) {
  const std::string folder = process_folder(pid);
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
    for (boost::filesystem::directory_iterator it(kProcRoot), end; it != end; ++it) {
      const std::string entry = it->path().string();
      try {
        const std::string entryName = it->path().filename().string();
        if (entryName.empty() || !util::is_hex_string(std::wstring(entryName.begin(), entryName.end())) ||
            !boost::filesystem::is_directory(it->status())) {
          continue;
        }
        const int32_t pid = static_cast<int32_t>(util::stream_to_int32(entryName));
        const std::vector<std::string> commandLine = ReadCommandLine(entry);
        if (!commandLine.empty() && names_program(commandLine[0], path, name)) {
          found.push_back(make_record(entry, pid, commandLine));
          continue;
        }
        std::string executable;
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

std::vector<process_info_ptr_t> FindProcessesLockingFile(const std::string& path) {
  std::vector<process_info_ptr_t> found;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return found;
  std::ifstream locks(util::fs_combine_path(kProcRoot, "locks"));
  if (!locks) return found;
  std::string line;
  while (std::getline(locks, line)) {
    try {
      // "1: POSIX  ADVISORY  WRITE 4242 08:01:131090 0 EOF"; a blocked waiter adds "->".
      std::vector<std::string> tokens;
      util::split(line, " \t", tokens, false);
      if (tokens.size() != 8) continue;
      if (tokens[1] != "FLOCK" && tokens[1] != "POSIX") continue;
      std::vector<std::string> device;
      util::split(tokens[5], ":", device, true);
      if (device.size() != 3) continue;
      const dev_t file = makedev(util::parse_ulong(device[0], 16), util::parse_ulong(device[1], 16));
      const uint64_t inode = util::parse_uint64(device[2], 10);
      if (file != info.st_dev || inode != static_cast<uint64_t>(info.st_ino)) continue;
      const int32_t pid = static_cast<int32_t>(util::parse_long(tokens[4], 10));
      process_info_ptr_t record = GetProcessInfo(pid);
      if (!record) {
        record = std::make_shared<SProcessInfo>();
        record->pid = pid;
      }
      found.push_back(record);
    } catch (const std::exception&) {
      // A number the line cannot hold: not a lock this file can have.
    }
  }
  return found;
}

}  // namespace proc

bool IsProcessRunning(const std::string& path) { return !proc::FindProcessesByExecutable(path).empty(); }

}  // namespace posix
