/*
 * Finds the file of the binary that contains this code by asking the dynamic loader about one of
 * its own functions. It then resolves the loader's name to an absolute path.
 */
#include "posix/current_binary_path.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "posix/self_exe_link.h"

namespace posix {

std::string get_current_binary_path() {
  Dl_info info{};
  // The address of this very function makes the loader name the module that holds it, not the main
  // program.
  if (dladdr(reinterpret_cast<void*>(&get_current_binary_path), &info) == 0) {
    throw errno_exc_t("Failed to get current binary path", errno);
  }
  if (info.dli_fname == nullptr) throw exc::runtime_exc_t("Retrieved empty module path");
  return detail::resolve_binary_path(info.dli_fname);
}

namespace detail {

std::string resolve_binary_path(const std::string& recorded_name) {
  const bool absolute = !recorded_name.empty() && recorded_name[0] == '/';
  if (absolute) {
    // realpath with a null buffer allocates the result, which std::free releases here.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(recorded_name.c_str(), nullptr),
                                                         &std::free);
    if (resolved) return resolved.get();
    return recorded_name;
  }
  // A relative or empty recorded name is not resolved itself.
  return read_self_exe_link("/proc/self/exe");
}

}  // namespace detail

}  // namespace posix
