#include "posix/host_name.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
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

std::string get_host_name_or_localhost() {
  const size_t kLength = 255;
  char buffer[kLength] = {};
  if (gethostname(buffer, kLength) != 0) return "localhost";
  // A name that fills the buffer comes without a terminating NUL: it ends with the buffer.
  return std::string(buffer, strnlen(buffer, kLength));
}

std::string get_local_host_address() {
  // gethostbyname("") finds nothing with glibc: resolve the host's own name instead.
  char name[256] = {};
  addrinfo* found = nullptr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  if (gethostname(name, sizeof name - 1) != 0 || getaddrinfo(name, nullptr, &hints, &found) != 0 ||
      found == nullptr) {
    throw exc::runtime_exc_t("Failed to resolve local host address.");
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  char text[INET_ADDRSTRLEN] = {};
  const in_addr& address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
    throw exc::runtime_exc_t("Failed to resolve local host address.");
  }
  return text;
}

}  // namespace posix
