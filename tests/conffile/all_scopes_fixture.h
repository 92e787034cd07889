/*
 * Holds one object of each agent configuration scope together with the single area they all
 * register into, so a test can read every scope against the same parameters. RegisterAll must run
 * before Set or any scope read, and only once per object, because a second registration of a key
 * throws. Set then puts raw text into a key. Each scope's getters convert, default or clamp that
 * text only when they read it.
 */
#pragma once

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

// The thirteen scopes of the agent configuration file and one area, registered in the order the
// configuration object registers them.
struct CAllScopes {
  wdrcommonlib::conffile::CConfFileScopeGeneral general;
  wdrcommonlib::conffile::CConfFileScopeCore core;
  wdrcommonlib::conffile::CConfFileScopeDb db;
  wdrcommonlib::conffile::CConfFileScopeBackup backup;
  wdrcommonlib::conffile::CConfFileScopeFilelevel filelevel;
  wdrcommonlib::conffile::CConfFileScopeJob job;
  wdrcommonlib::conffile::CConfFileScopeScripts scripts;
  wdrcommonlib::conffile::CConfFileScopePolicySelfSync policySelfSync;
  wdrcommonlib::conffile::CConfFileScopeObjectStorageCredsSelfSync objectStorageCredsSelfSync;
  wdrcommonlib::conffile::CConfFileScopeAgentMgmnt agentMgmnt;
  wdrcommonlib::conffile::CConfFileScopeConnectionSecurity connectionSecurity;
  wdrcommonlib::conffile::CConfFileScopeReconnects reconnects;
  wdrcommonlib::conffile::CConfFileScopeRestore restore;
  configparserlib::CConfigArea area;

  // If a key is already in the area, the throw ends this call, and the scopes after that one stay
  // unregistered.
  void RegisterAll() {
    general.RegisterParams(area);
    core.RegisterParams(area);
    db.RegisterParams(area);
    backup.RegisterParams(area);
    filelevel.RegisterParams(area);
    job.RegisterParams(area);
    scripts.RegisterParams(area);
    policySelfSync.RegisterParams(area);
    objectStorageCredsSelfSync.RegisterParams(area);
    agentMgmnt.RegisterParams(area);
    connectionSecurity.RegisterParams(area);
    reconnects.RegisterParams(area);
    restore.RegisterParams(area);
  }

  // Sets the value text of a registered key.
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    // Only the stored text changes, and the lookup is dereferenced, so the key must be registered
    // first. Conversion, clamping and any warning come later, when a holder reads the key.
    area.GetParam(CUtf8String(section), CUtf8String(key))->SetValue(CUtf8String(value));
  }
};
