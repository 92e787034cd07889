#pragma once

#include <string>

namespace wdrcommonlib {
namespace conffile {

// One warning line on the configuration file's log section "wdrcommonlib".
void LogWarning(const std::string& text);

}  // namespace conffile
}  // namespace wdrcommonlib
