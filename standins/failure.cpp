/*
 * Turns error numbers into message text, and prints warnings under the running program's short
 * name.
 */
#include "failure.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace standin {

std::string ErrnoText(int error) { return std::strerror(error); }

std::string ErrnoText() { return ErrnoText(errno); }

void Warn(const std::string& what) {
  std::cerr << program_invocation_short_name << ": WARNING: " << what << "\n";
}

}  // namespace standin
