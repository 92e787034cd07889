/*
 * Reads and writes extended attributes in the "user." namespace only. Names are held without the
 * prefix, and ToSystemName adds it for each system call. ListXattrs drops every listed name
 * outside that namespace. Single values are read through ReadValue, while listing uses its own
 * doubling loop for the name list and then reads each value by its full system name.
 */
#include "fs/xattr_util.h"

#include <errno.h>
#include <sys/xattr.h>

#include <cstring>
#include <exception>
#include <functional>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "text/number_text.h"

namespace {

const char kClassName[] = "CXAttrUtil";
const char kUserPrefix[] = "user.";
const size_t kInitialValueSize = 128;
const size_t kInitialListSize = 256;

// Calls `get` with a growing zero-filled buffer until the value fits; `get` returns the byte count or
// -1 with errno set. The attribute's size can change between calls, so ERANGE is simply retried.
cnt::array_t<char> ReadValue(const std::string& name,
                             const std::function<ssize_t(char* buffer, size_t size)>& get) {
  cnt::array_t<char> buffer(kInitialValueSize, 0);
  for (;;) {
    const ssize_t count = get(buffer.data(), buffer.size());
    if (count >= 0) {
      buffer.resize(static_cast<size_t>(count));
      return buffer;
    }
    const int error = errno;
    if (error == ERANGE) {
      // The buffer doubles from 128 bytes: a 300-byte value is tried at 128, 256 and then 512
      // bytes, and that last call returns 300 and the buffer is cut to it.
      buffer.assign(buffer.size() * 2, 0);
    } else if (error == EINTR) {
      continue;
    } else if (error == ENODATA) {
      throw posix::errno_exc_t("Failed to open file attributes tree", error);
    } else {
      throw posix::errno_exc_t("Failed to read attribute: %1", name, error);
    }
  }
}

}  // namespace

std::string CXAttrUtil::ToSystemName(const std::string& name) { return kUserPrefix + name; }

void CXAttrUtil::SetXattr(int fd, const std::string& name, const cnt::array_t<char>& value, bool followLink) {
  try {
    // fsetxattr acts on the descriptor, so followLink has no effect here and only appears in the
    // error context; flags 0 create or replace the attribute.
    if (::fsetxattr(fd, ToSystemName(name).c_str(), value.data(), value.size(), 0) != 0) {
      throw posix::errno_exc_t("Can't apply xattr [%1].", name, errno);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt4("%1: Failed to set value of xattr [%2] for [fd:%3] (follow link: [%4].",
                                 kClassName, name, util::to_string(fd), followLink ? "true" : "false", e);
  }
}

cnt::array_t<char> CXAttrUtil::GetXattr(int fd, const std::string& name, bool /*followLink*/) {
  const std::string system_name = ToSystemName(name);
  return ReadValue(
      name, [&](char* buffer, size_t size) { return ::fgetxattr(fd, system_name.c_str(), buffer, size); });
}

PosixXattrs CXAttrUtil::ListXattrs(const std::string& path, bool followLink) {
  try {
    cnt::array_t<char> names(kInitialListSize, 0);
    ssize_t length = 0;
    for (;;) {
      length = followLink ? ::listxattr(path.c_str(), names.data(), names.size())
                          : ::llistxattr(path.c_str(), names.data(), names.size());
      if (length >= 0) break;
      const int error = errno;
      if (error == ERANGE) {
        names.assign(names.size() * 2, 0);
      } else if (error == ENOTSUP) {
        // A file system without extended attribute support yields an empty list, not an error.
        return PosixXattrs();
      } else if (error != EINTR) {
        throw posix::errno_exc_t("Failed to open file: %1", path, error);
      }
    }

    PosixXattrs result;
    const size_t prefix_length = std::strlen(kUserPrefix);
    // The buffer holds NUL-terminated names back to back, with length counting every terminator,
    // so each step advances one name plus its NUL.
    for (size_t offset = 0; offset < static_cast<size_t>(length);) {
      const std::string system_name(names.data() + offset);
      offset += system_name.size() + 1;
      // Other namespaces are skipped, and "user.mime" is kept as "mime".
      if (system_name.compare(0, prefix_length, kUserPrefix) != 0) continue;
      const std::string name = system_name.substr(prefix_length);
      // If an attribute vanishes between listing and reading, ReadValue throws and the whole
      // listing fails.
      result.Add(PosixXattrs::Item(
          name, ReadValue(name, [&](char* buffer, size_t size) {
            return followLink ? ::getxattr(path.c_str(), system_name.c_str(), buffer, size)
                              : ::lgetxattr(path.c_str(), system_name.c_str(), buffer, size);
          })));
    }
    return result;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to list xattrs of [%2] (follow link: [%3].", kClassName, path,
                                 followLink ? "true" : "false", e);
  }
}
