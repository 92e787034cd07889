#pragma once

#include <string>

#include "text/guid.h"

// The agent id: a GUID that stays the same across runs on one host. The configuration decides where
// its file lies and passes the path in.
namespace posixsysteminfolib {

// The first call that finds or makes an id keeps it for the rest of the process; later calls, with
// any path, return it without reading anything. The id comes from the file ("{guid}" or the bare
// form, trailing line feeds ignored), else from the hardware UUID (printed exactly as the tool
// printed it), else it is newly generated and written to the file, mode 0644, missing directories
// 0755. An unreadable or malformed file fails the call without trying anything else. Not for two
// threads at once before the id is known.
const GUID& GetAgentId(const std::string& agentIdFilePath);
// The hardware UUID in the agent id's byte order, or all zero.
GUID GetHardwareAgentId();

}  // namespace posixsysteminfolib
