#include "options/self_exe_path.h"

#include "posix/self_exe_link.h"
#include "text/multibyte_text.h"

namespace lin {

// The reading itself sits in the POSIX layer, whose own binary-path lookup falls back on it.
std::string get_self_exe_path() { return posix::read_self_exe_link("/proc/self/exe"); }

std::wstring get_self_exe_wpath() { return util::multibyte_to_unicode(get_self_exe_path()); }

}  // namespace lin
