/*
 * Holds the product's fixed names and paths in one object that is created on the first call of
 * GetConstantsStorage and then handed out through free getters, each returning a reference into
 * that object. Every getter goes through GetConstantsStorage, so whichever getter runs first
 * creates the object. The function-local static builds it once, even when several threads make the
 * first call at the same time, and keeps it alive until exit, which keeps every returned reference
 * valid.
 */
#include "buildinfo/constants_storage.h"

#include <cstdint>

#include "text/format_positional.h"
#include "text/system_root.h"
#include "text/version.h"

// Only declared in the header, so code outside this file reaches the fields only through the
// getters below; every field is const and set once, by the constructor.
class CConstantsStorage {
 public:
  // Members are initialised in declaration order, not list order; m_configFilePath reads
  // m_configFileName, which is declared earlier and so is already built. Moving the path's
  // declaration above the name's would format a string that does not exist yet. Example:
  // "oskel.ini" becomes "/etc/oskel/oskel.ini", which then passes through util::system_path; the
  // share folder paths are literals and skip that step.
  CConstantsStorage()
      : m_serviceBinaryName("oskelservice"),
        m_agentBinaryName("oskelagent"),
        m_psqlAgentBinaryName("oskelpsqlagent"),
        m_agentIdBinaryName("oskelagentid"),
        m_configuratorBinaryName("oskelconfig"),
        m_jobManagerBinaryName("oskeljobman"),
        m_updateDbBinaryName("oskelupdatedb"),
        m_configFileName("oskel.ini"),
        m_configFilePath(util::system_path(util::format_positional("/etc/oskel/%1", {m_configFileName}))),
        m_serviceName("oskelservice"),
        m_shareFolder("/usr/share/oskel"),
        m_eulaPath("/usr/share/oskel/EULA"),
        m_thirdPartyNoticesPath("/usr/share/oskel/3rdPartyNotices.txt"),
        m_constantNumberA(10006),
        m_constantNumberB(6180) {}

  const std::string m_serviceBinaryName;
  const std::string m_agentBinaryName;
  const std::string m_psqlAgentBinaryName;
  const std::string m_agentIdBinaryName;
  const std::string m_configuratorBinaryName;
  const std::string m_jobManagerBinaryName;
  const std::string m_updateDbBinaryName;
  // Unused by this program; kept so the object has the agent's layout of fields.
  const std::string m_unusedTexts1[2] = {};
  const SVersion m_unusedVersions[2] = {};
  const std::string m_unusedTexts2[7] = {};
  const std::string m_configFileName;
  const std::string m_configFilePath;
  const std::string m_serviceName;
  // Not in the constructor's list, so it is default-constructed.
  const std::string m_emptyText;
  const std::string m_shareFolder;
  const std::string m_eulaPath;
  const std::string m_thirdPartyNoticesPath;
  const std::uint32_t m_constantNumberA;
  const std::uint32_t m_constantNumberB;
};

// Each call returns a copy of the same static shared pointer, which raises its use count; the
// object itself is made only once.
std::shared_ptr<CConstantsStorage> GetConstantsStorage() {
  static const std::shared_ptr<CConstantsStorage> storage = std::make_shared<CConstantsStorage>();
  return storage;
}

// The reference points into the object held by the static pointer, not into the temporary
// shared_ptr returned by the call, so it outlives the full expression.
const std::string& GetServiceBinaryName() { return GetConstantsStorage()->m_serviceBinaryName; }
const std::string& GetAgentBinaryName() { return GetConstantsStorage()->m_agentBinaryName; }
const std::string& GetPsqlAgentBinaryName() { return GetConstantsStorage()->m_psqlAgentBinaryName; }
const std::string& GetAgentIdBinaryName() { return GetConstantsStorage()->m_agentIdBinaryName; }
const std::string& GetConfiguratorBinaryName() { return GetConstantsStorage()->m_configuratorBinaryName; }
const std::string& GetJobManagerBinaryName() { return GetConstantsStorage()->m_jobManagerBinaryName; }
const std::string& GetUpdateDbBinaryName() { return GetConstantsStorage()->m_updateDbBinaryName; }
const std::string& GetConfigFileName() { return GetConstantsStorage()->m_configFileName; }
const std::string& GetConfigFilePath() { return GetConstantsStorage()->m_configFilePath; }
const std::string& GetServiceName() { return GetConstantsStorage()->m_serviceName; }
const std::string& GetEmptyText() { return GetConstantsStorage()->m_emptyText; }
const std::string& GetEulaPath() { return GetConstantsStorage()->m_eulaPath; }
const std::string& GetThirdPartyNoticesPath() { return GetConstantsStorage()->m_thirdPartyNoticesPath; }
// Returned by value, unlike the text getters.
std::uint32_t GetConstantNumberA() { return GetConstantsStorage()->m_constantNumberA; }
std::uint32_t GetConstantNumberB() { return GetConstantsStorage()->m_constantNumberB; }
