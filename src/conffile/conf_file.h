#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conffile/conf_file_diff.h"
#include "conffile/conf_file_scope_agent_mgmnt.h"
#include "conffile/conf_file_scope_backup.h"
#include "conffile/conf_file_scope_connection_security.h"
#include "conffile/conf_file_scope_core.h"
#include "conffile/conf_file_scope_db.h"
#include "conffile/conf_file_scope_filelevel.h"
#include "conffile/conf_file_scope_general.h"
#include "conffile/conf_file_scope_job.h"
#include "conffile/conf_file_scope_object_storage_creds_self_sync.h"
#include "conffile/conf_file_scope_policy_self_sync.h"
#include "conffile/conf_file_scope_reconnects.h"
#include "conffile/conf_file_scope_restore.h"
#include "conffile/conf_file_scope_scripts.h"
#include "configparserlib/config_area.h"
#include "configparserlib/config_param.h"
#include "text/utf8_string.h"

namespace wdrcommonlib {
namespace conffile {

// The agent configuration file "oskel.ini": every key of its thirteen sections as a typed holder of a
// scope, all filed in one configuration area. Values are read through the scopes' holders
// (GetCore().logsFolder.Get()); the object itself has no lock, so changes and reads of one object are
// kept apart by its callers. Log lines go to "wdrcommonlib"; values of keys whose name holds "passw"
// (any case), and the user information of URLs in other values, are shown as "***" there, while the
// file keeps them in clear, as the agent reads them.
class CConfFile {
 public:
  // Every key at its default, not loaded. The head of the file is built here, with the current local
  // time, and a later save writes that same time.
  CConfFile();
  ~CConfFile();
  CConfFile(const CConfFile&) = delete;
  CConfFile& operator=(const CConfFile&) = delete;

  // Applies the keys of the file over the current values; keys the file lacks keep theirs. Old key
  // names are moved to the current ones; when any was, the file is copied to "<path>.bak" (same bytes,
  // owner and mode) and rewritten with the current names and every documented key, and keys this
  // library does not know are dropped from it (the copy keeps them). Then the agent options
  // "ObjectStorageTLSRevocationCheck" (only when the file turns it off) and
  // "ObjectStorageTlsRevocationCrlLiveHours" (always) are set from section "connectionSecurity".
  // A failure clears the path, keeps what was applied and carries "CConfFile: Failed to read from
  // file [path]."; a failed backup or rewrite is only logged.
  void Load(const std::string& path);

  // Writes the head and the chosen parameters through the INI writer (written atomically; an existing
  // file keeps owner and mode, a new one is 0600). Mode 1 chooses the modified parameters, 2 those at
  // their default, any other value all of them. Of the undocumented ones, flag bit 1 leaves out the
  // modified and bit 2 those at their default. A parameter at its default is written commented out.
  // Failures carry "CConfFile: Failed to save to file [path].".
  void Save(const CUtf8String& path, int mode, unsigned flags);
  // Save to the agent's own configuration file (GetConfigFilePath()).
  void SaveToDefaultPath(int mode, unsigned flags);

  // Group and name are matched without regard to letter case. Find gives an empty pointer for a key
  // that is not registered; Set and Reset fail on one.
  std::shared_ptr<configparserlib::CConfigParam> FindParam(const CUtf8String& group,
                                                           const CUtf8String& name) const;
  // Stores the text as it is (no conversion, no bounds). Texts holding a line feed, carriage return or
  // NUL are refused before anything changes: they would break the key's line in the file.
  void SetParamValue(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value);
  // Back to the parameter's default text.
  void ResetParamValue(const CUtf8String& group, const CUtf8String& name);
  // The parameters whose value differs from their default.
  std::shared_ptr<CConfFileDiff> GetDiff() const;

  // True after a successful Load.
  bool IsLoaded() const { return !m_path.empty(); }
  // Whether the last Load moved old key names.
  bool IsUpgraded() const { return m_upgraded; }
  // The file of the last successful Load; empty before and after a failed one.
  const std::string& GetPath() const { return m_path; }

  const CConfFileScopeGeneral& GetGeneral() const { return m_general; }
  const CConfFileScopeCore& GetCore() const { return m_core; }
  const CConfFileScopeDb& GetDb() const { return m_db; }
  const CConfFileScopeBackup& GetBackup() const { return m_backup; }
  const CConfFileScopeFilelevel& GetFilelevel() const { return m_filelevel; }
  const CConfFileScopeJob& GetJob() const { return m_job; }
  const CConfFileScopeScripts& GetScripts() const { return m_scripts; }
  const CConfFileScopePolicySelfSync& GetPolicySelfSync() const { return m_policySelfSync; }
  const CConfFileScopeObjectStorageCredsSelfSync& GetObjectStorageCredsSelfSync() const {
    return m_objectStorageCredsSelfSync;
  }
  const CConfFileScopeAgentMgmnt& GetAgentMgmnt() const { return m_agentMgmnt; }
  const CConfFileScopeConnectionSecurity& GetConnectionSecurity() const { return m_connectionSecurity; }
  const CConfFileScopeReconnects& GetReconnects() const { return m_reconnects; }
  const CConfFileScopeRestore& GetRestore() const { return m_restore; }

  // The six comment lines of the file's head, without their "# ".
  const std::vector<std::string>& GetHeaderLines() const { return m_headerLines; }

 private:
  // Construction order is registration order, which also orders the parameters in the area.
  CConfFileScopeGeneral m_general;
  CConfFileScopeCore m_core;
  CConfFileScopeDb m_db;
  CConfFileScopeBackup m_backup;
  CConfFileScopeFilelevel m_filelevel;
  CConfFileScopeJob m_job;
  CConfFileScopeScripts m_scripts;
  CConfFileScopePolicySelfSync m_policySelfSync;
  CConfFileScopeObjectStorageCredsSelfSync m_objectStorageCredsSelfSync;
  CConfFileScopeAgentMgmnt m_agentMgmnt;
  CConfFileScopeConnectionSecurity m_connectionSecurity;
  CConfFileScopeReconnects m_reconnects;
  CConfFileScopeRestore m_restore;
  std::vector<std::string> m_headerLines;
  std::shared_ptr<configparserlib::CConfigArea> m_area;
  std::string m_path;
  bool m_upgraded;
};

// A new object loaded from the path; the failure of Load passes to the caller.
std::shared_ptr<CConfFile> MakeConfFile(const std::string& path);

// The process's configuration object. The first call makes it and loads the default file when there is
// one (without one every key keeps its default); later calls return the same object, loading the file
// into it again when `reload` is set. A load that fails is logged and replaces the object by a fresh
// one with every default; pointers handed out earlier keep the old object alive.
std::shared_ptr<CConfFile> GetConfFile(bool reload);

}  // namespace conffile
}  // namespace wdrcommonlib
