/*
 * Forwards each configuration warning text to the common library's logging section as a single
 * warning.
 */
#include "conffile/conf_file_log.h"

#include "logging/common_lib_section.h"

namespace wdrcommonlib {
namespace conffile {

void LogWarning(const std::string& text) { logging::common_lib_section().warning(text); }

}  // namespace conffile
}  // namespace wdrcommonlib
