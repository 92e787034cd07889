#pragma once

#include <exception>
#include <functional>
#include <string>

#include "log_lines.h"

namespace posixsysteminfolib_test {

// what() of the failure the action raises.
inline std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace posixsysteminfolib_test
