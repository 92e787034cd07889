#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace posix {

// A file's owner, group and permission bits (mode & 07777), carried between systems as 27 bytes:
// "NIX", then owner and group sign-extended and mode zero-extended to 64 bits, in host byte order.
class posix_file_security {
 public:
  posix_file_security(int owner, int group, unsigned mode);

  // Follows symbolic links.
  static boost::shared_ptr<posix_file_security> get_file_security(const std::string& path);
  static boost::shared_ptr<posix_file_security> deserialize(const std::vector<char>& bytes);

  // Never follows a symbolic link: owner and group go to the link itself and a link's mode is left
  // alone, so that a link swapped in for the file cannot redirect the change to its target.
  void apply_file_security(const std::string& path) const;
  // Replaces the contents of `out`.
  void serialize(std::vector<char>& out) const;
  size_t serialized_size() const;

  int get_owner() const;
  int get_group() const;
  unsigned get_mode() const;

 private:
  int m_owner;
  int m_group;
  unsigned m_mode;
};

}  // namespace posix
