/*
 * Builds the two agentMgmnt holders and files their parameters, both registered undocumented.
 */
#include "conffile/conf_file_scope_agent_mgmnt.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopeAgentMgmnt::CConfFileScopeAgentMgmnt()
    : AConfFileScope("agentMgmnt"),
      maxFileNameLength(GetSection(), "maxFileNameLength"),
      restrictKsrPolling(GetSection(), "restrictKsrPolling") {}

CConfFileScopeAgentMgmnt::~CConfFileScopeAgentMgmnt() = default;

void CConfFileScopeAgentMgmnt::RegisterParams(configparserlib::CConfigArea& area) {
  // With default bounds an unsigned long read never clamps; 0 is the lowest value it can hold.
  maxFileNameLength.Register(area, 0ul, "Maximum allowed path length for deduplication appliances", false);
  restrictKsrPolling.Register(area, false, "Restrict to send messages via KSR polling mechanism", false);
}

}  // namespace conffile
}  // namespace wdrcommonlib
