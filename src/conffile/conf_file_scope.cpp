/*
 * Stores the section name that each holder of a derived scope is built with.
 */
#include "conffile/conf_file_scope.h"

namespace wdrcommonlib {
namespace conffile {

AConfFileScope::AConfFileScope(const std::string& section) : m_section(section) {}

AConfFileScope::~AConfFileScope() = default;

}  // namespace conffile
}  // namespace wdrcommonlib
