#pragma once

#include "text/guid.h"

namespace wdrcommonlib {

// This host's agent identifier, through the agent-id file that the process's configuration names
// (core.agentIdFilePath): read from it, or made and written there. The first id found is kept for
// the rest of the process (see posixsysteminfolib::GetAgentId).
const GUID& GetAgentId();

}  // namespace wdrcommonlib
