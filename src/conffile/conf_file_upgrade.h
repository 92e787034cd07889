#pragma once

#include <memory>
#include <vector>

#include "configparserlib/param_record.h"

namespace wdrcommonlib {
namespace conffile {

// Moves the records of an older configuration file to the current section and key names, in place:
// a renamed record takes the old one's position, value and description. Old names are matched
// exactly, letter case included ("general.agentpath", not "general.agentPath"). Returns true when
// any record was renamed. Each rename is logged as "old -> new" on "wdrcommonlib".
bool UpgradeConfFile(std::vector<std::shared_ptr<configparserlib::CParamRecord>>& records);

}  // namespace conffile
}  // namespace wdrcommonlib
