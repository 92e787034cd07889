/*
 * Loads a shared library for the object's lifetime with dlopen, looks up its symbols with dlsym
 * and closes it with dlclose in the destructor. Both failure paths report dlerror's text in
 * exc::runtime_exc_t.
 */
#include "posix/posix_module.h"

#include <dlfcn.h>

#include <sstream>

#include "exc/runtime_exc.h"
#include "text/unicode_to_utf8.h"

namespace posix {

namespace {

std::string last_dl_error() {
  const char* error = dlerror();
  // dlerror gives null when nothing is pending, and an empty text still fills the message's second
  // placeholder.
  return error != nullptr ? error : "";
}

}  // namespace

posix_module_t::posix_module_t(const std::string& path) : m_path(path), m_handle(nullptr) {
  // With RTLD_NOW an unresolved symbol fails here rather than at its first call.
  m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (m_handle == nullptr) {
    throw exc::runtime_exc_t("Dynamic library cannot be loaded. Path to library: [%1]. Error: [%2]", m_path,
                             last_dl_error());
  }
}

posix_module_t::posix_module_t(const std::wstring& path)
    : posix_module_t(util::unicode_to_utf8_nothrow(path)) {}

posix_module_t::~posix_module_t() {
  if (m_handle != nullptr) dlclose(m_handle);
  m_handle = nullptr;
}

void* posix_module_t::GetSymbol(const char* name) {
  dlerror();  // clears an older error, so the one read below is this lookup's
  void* address = dlsym(m_handle, name);
  const char* error = dlerror();
  if (address == nullptr || error != nullptr) {
    std::ostringstream message;
    message << "Failed to load " << name << ". Error = " << (error != nullptr ? error : "") << "\n";
    throw exc::runtime_exc_t(message.str());
  }
  return address;
}

}  // namespace posix
