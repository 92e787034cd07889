#pragma once

#include <cstdint>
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
const std::string& GetPsqlAgentBinaryName();     // "oskelpsqlagent"
const std::string& GetAgentIdBinaryName();       // "oskelagentid"
const std::string& GetConfiguratorBinaryName();  // "oskelconfig"
const std::string& GetJobManagerBinaryName();    // "oskeljobman"
const std::string& GetUpdateDbBinaryName();      // "oskelupdatedb"

// The agent configuration file's name, "oskel.ini", and its path, "/etc/oskel/oskel.ini" under the
// compile-time system root.
const std::string& GetConfigFileName();
const std::string& GetConfigFilePath();
// The agent's service, "oskelservice", as the help texts name it (the service manager knows it by
// another name, which the installer keeps itself).
const std::string& GetServiceName();
// "", kept for the agent's code.
const std::string& GetEmptyText();
// The licence agreement and the third-party notices, under "/usr/share/oskel" (not under the system
// root: nothing here reads them).
const std::string& GetEulaPath();               // "/usr/share/oskel/EULA"
const std::string& GetThirdPartyNoticesPath();  // "/usr/share/oskel/3rdPartyNotices.txt"
// Two numbers of the agent's, without a caller in the installer.
std::uint32_t GetConstantNumberA();  // 10006
std::uint32_t GetConstantNumberB();  // 6180
