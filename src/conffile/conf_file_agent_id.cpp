#include "conffile/conf_file_agent_id.h"

#include <string>

#include "conffile/conf_file.h"
#include "posixsysteminfolib/agent_id.h"

namespace wdrcommonlib {

const GUID& GetAgentId() {
  std::string path;
  {
    // Only the text is needed; the object is not held while the file is read.
    const std::shared_ptr<conffile::CConfFile> confFile = conffile::GetConfFile(false);
    path = confFile->GetCore().agentIdFilePath.Get();
  }
  return posixsysteminfolib::GetAgentId(path);
}

}  // namespace wdrcommonlib
