#include "posix/host_name.h"

#include <unistd.h>

#include <cerrno>
#include <exception>

#include "exc/errno_exc.h"
#include "logging/standard_sections.h"

namespace posix {

std::string get_host_name() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer) != 0) {
    const int error = errno;
    throw errno_exc_t("Unable to get host name", error);
  }
  // gethostname need not terminate a truncated name.
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

std::string get_host_name_safe() {
  try {
    return get_host_name();
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception("Failed to get hostname", e);
    return std::string();
  }
}

}  // namespace posix
