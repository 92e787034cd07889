/*
 * Both constructors hand the path, narrow or wide, to the POSIX module; the destructor adds
 * nothing.
 */
#include "options/lin_module.h"

namespace lin {

lin_module_t::lin_module_t(const std::string& path) : posix::posix_module_t(path) {}

lin_module_t::lin_module_t(const std::wstring& path) : posix::posix_module_t(path) {}

lin_module_t::~lin_module_t() = default;

}  // namespace lin
