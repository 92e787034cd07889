#pragma once

#include <string>

namespace posix {

// A shared library loaded with dlopen(RTLD_NOW | RTLD_GLOBAL) for the object's lifetime: every symbol
// is resolved at load time and becomes available to libraries loaded later. A constructed object
// always holds an open handle; the destructor closes it.
class posix_module_t {
 public:
  // Throws exc::runtime_exc_t "Dynamic library cannot be loaded. Path to library: [%1]. Error: [%2]"
  // with the loader's explanation.
  explicit posix_module_t(const std::string& path);
  // A wide path that cannot be converted to UTF-8 is passed to dlopen as an empty path.
  explicit posix_module_t(const std::wstring& path);
  virtual ~posix_module_t();
  posix_module_t(const posix_module_t&) = delete;
  posix_module_t& operator=(const posix_module_t&) = delete;

  // The address of an exported symbol; a missing symbol, or one whose value is null, throws
  // exc::runtime_exc_t "Failed to load <name>. Error = <loader's text>".
  void* GetSymbol(const char* name);

 private:
  std::string m_path;
  void* m_handle;
};

}  // namespace posix
