/*
 * Resolves one symbolic link with boost::filesystem, returning its raw target, or the given path
 * when symlink_status reports no link.
 */
#include "posix/self_exe_link.h"

#include <boost/filesystem.hpp>

namespace posix {

std::string read_self_exe_link(const std::string& link_path) {
  const boost::filesystem::path path(link_path);
  if (boost::filesystem::symlink_status(path).type() == boost::filesystem::symlink_file) {
    return boost::filesystem::read_symlink(path).string();
  }
  return link_path;
}

}  // namespace posix
