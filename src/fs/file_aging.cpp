/*
 * Rotates numbered copies by walking from the limit down to zero, so each rename targets a name
 * that the previous step has just freed. Both names in a rename come from fs_aged_file_name, so
 * the numbering stays the same on either side.
 */
#include "fs/file_aging.h"

#include <exception>

#include "exc/rethrow.h"
#include "fs/fs_operations.h"
#include "text/string_helpers.h"

namespace util {

std::string fs_aged_file_name(const std::string& path, const std::string& extension, int index) {
  if (index == 0) return path;
  const std::string number = std::to_string(index);
  // ("a.log", ".log", 2) gives "a.2.log", while "a.txt" with ".log" falls through and gives
  // "a.txt.2".
  if (extension.size() <= path.size() && iends_with(path, extension)) {
    return path.substr(0, path.size() - extension.size()) + "." + number + extension;
  }
  const std::string::size_type dot = path.rfind('.');
  // For "a." with index 3 this gives "a.3" rather than "a..3".
  if (dot != std::string::npos && dot + 1 == path.size()) return path + number;
  return path + "." + number;
}

void fs_age_file(const std::string& path, const std::string& extension, int limit) {
  // The descending order matters: walking upward, renaming copy 1 to 2 would overwrite copy 2
  // before it had moved.
  for (int index = limit; index >= 0; --index) {
    try {
      const std::string name = fs_aged_file_name(path, extension, index);
      if (index == limit) {
        if (fs_path_exists(name)) fs_remove_file(name);
      } else {
        const std::string next = fs_aged_file_name(path, extension, index + 1);
        if (fs_path_exists(name)) fs_file_rename(name, next);
      }
    } catch (const std::exception& e) {
      exc::rethrow_with_trace_fmt3("Cannot age file. File path: [%1]. Extension: [%2]. Ages limit: [%3].",
                                   path, extension, std::to_string(limit), e);
    }
  }
}

}  // namespace util
