#pragma once

#include <memory>
#include <string>

// The product's fixed names and paths: one object for the process, made on the first call of
// GetConstantsStorage and kept until exit. The getters return references into it, valid until exit.
// Like build_info.h, this header only needs the text layer, so the configuration reads it from below.
class CConstantsStorage;

// The same object on every call.
std::shared_ptr<CConstantsStorage> GetConstantsStorage();

// Program names of the agent.
const std::string& GetServiceBinaryName();       // "oskelservice"
const std::string& GetAgentBinaryName();         // "oskelagent"
const std::string& GetAgentIdBinaryName();       // "oskelagentid"
const std::string& GetConfiguratorBinaryName();  // "oskelconfig"
const std::string& GetJobManagerBinaryName();    // "oskeljobman"
const std::string& GetUpdateDbBinaryName();      // "oskelupdatedb"

// The agent configuration file's name, "oskel.ini", and its path, "/etc/oskel/oskel.ini" under the
// compile-time system root.
const std::string& GetConfigFileName();
const std::string& GetConfigFilePath();
// The agent's service, "oskelservice".
const std::string& GetServiceName();
