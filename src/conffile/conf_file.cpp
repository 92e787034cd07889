/*
 * Holds the agent's configuration as thirteen typed scopes that are registered into one shared
 * parameter area, and moves it between that area and the INI file. Load parses the file and lets
 * UpgradeConfFile rename old keys, then applies each record to its registered parameter. When
 * anything was renamed it backs the file up and rewrites it, and it then copies two
 * connection-security values into the agent options. Save filters the area's parameters by mode
 * and flags and hands them, with the fixed header, to the INI writer. GetConfFile keeps one
 * process-wide object behind a mutex.
 */
#include "conffile/conf_file.h"

#include <exception>
#include <mutex>

#include "buildinfo/build_info.h"
#include "buildinfo/constants_storage.h"
#include "conffile/conf_file_backup.h"
#include "conffile/conf_file_upgrade.h"
#include "configparserlib/ini_file_parser.h"
#include "configparserlib/ini_line_text.h"
#include "configparserlib/key_value_parser.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "logging/common_lib_section.h"
#include "logging/trace.h"
#include "options/agent_options.h"
#include "text/date_time.h"
#include "text/format_text.h"
#include "text/string_helpers.h"

namespace wdrcommonlib {
namespace conffile {

namespace {

// Every applied value, and every modified value that is saved, is logged as group.name=value.
// LoggableValue also receives the name, so the logged text can differ from the stored value for
// some keys.
void LogParam(const std::string& group, const std::string& name, const std::string& value) {
  logging::common_lib_section().info(
      util::format_text("%1.%2=%3", group, name, configparserlib::LoggableValue(name, value)));
}

// The save selection: the mode picks by value, the flag bits drop undocumented parameters.
bool IsSelected(const configparserlib::CConfigParam& param, int mode, unsigned flags) {
  // Examples: mode 1 with an unmodified parameter gives false. Mode 0 with flags 2 and an
  // undocumented parameter at its default gives false, while the same parameter modified is kept.
  // Documented parameters are judged by the mode alone.
  const bool modified = param.IsModified();
  if (mode == 1 && !modified) return false;
  if (mode == 2 && modified) return false;
  if (!param.IsDocumented()) {
    if ((flags & 1u) != 0 && modified) return false;
    if ((flags & 2u) != 0 && !modified) return false;
  }
  return true;
}

// Refuses texts that would not stay on the key's line of the file. Names are shown with their control
// characters escaped; the value is never shown, as it may be a secret.
void CheckSingleLine(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value) {
  const std::string shownGroup = configparserlib::VisibleLineText(group);
  const std::string shownName = configparserlib::VisibleLineText(name);
  std::string found = configparserlib::ForbiddenLineCharacter(group);
  if (!found.empty()) {
    throw exc::runtime_exc_t("Group name [%1] holds %2, which a line of the configuration file cannot hold.",
                             shownGroup, found);
  }
  found = configparserlib::ForbiddenLineCharacter(name);
  if (!found.empty()) {
    throw exc::runtime_exc_t(
        "Name of parameter [%1] of group [%2] holds %3, which a line of the configuration file cannot hold.",
        shownName, shownGroup, found);
  }
  found = configparserlib::ForbiddenLineCharacter(value);
  if (!found.empty()) {
    throw exc::runtime_exc_t(
        "Value of parameter [%1] of group [%2] holds %3, which a line of the configuration file cannot hold.",
        shownName, shownGroup, found);
  }
}

}  // namespace

CConfFile::CConfFile() : m_area(std::make_shared<configparserlib::CConfigArea>()), m_upgraded(false) {
  const std::string& fileName = GetConfigFileName();
  m_headerLines.push_back(util::format_text("%1, v%2 %3", fileName, GetBuildVersion(),
                                            CDateTime::GetCurrentLocalTime().ToString("%Y-%m-%d %H:%M:%S")));
  m_headerLines.push_back(
      util::format_text("This is the %1 system-wide configuration file.", GetServiceName()));
  m_headerLines.push_back(
      util::format_text("The strategy used for options in the default %1 shipped with", fileName));
  m_headerLines.push_back(
      util::format_text("%1 is to specify options with their default value where", GetBuildProductName()));
  m_headerLines.push_back("possible, but leave them commented. Uncommented options override the");
  m_headerLines.push_back("default value.");

  // Every scope adds its parameters to this one area, which is what lets FindParam, Save and
  // GetDiff reach every key through m_area alone.
  configparserlib::CConfigArea& area = *m_area;
  m_general.RegisterParams(area);
  m_core.RegisterParams(area);
  m_db.RegisterParams(area);
  m_backup.RegisterParams(area);
  m_filelevel.RegisterParams(area);
  m_job.RegisterParams(area);
  m_scripts.RegisterParams(area);
  m_policySelfSync.RegisterParams(area);
  m_objectStorageCredsSelfSync.RegisterParams(area);
  m_agentMgmnt.RegisterParams(area);
  m_connectionSecurity.RegisterParams(area);
  m_reconnects.RegisterParams(area);
  m_restore.RegisterParams(area);
}

CConfFile::~CConfFile() = default;

void CConfFile::Load(const std::string& path) {
  logging::log_section_t& log = logging::common_lib_section();
  logging::trace_t trace(log, util::format_text("Loading config file [%1].", path));
  try {
    // The path is set before parsing so that any failure below clears it again in the catch; that
    // is what makes IsLoaded false after a failed Load.
    m_path = path;
    configparserlib::CIniFileParser::Records records =
        configparserlib::CIniFileParser(CUtf8String(path)).Load();
    // The upgrade edits the records in place before they are applied, so the loop only sees
    // current key names.
    m_upgraded = UpgradeConfFile(records);

    // In file order, so of two records landing on one parameter the later wins.
    for (const auto& record : records) {
      const auto param = m_area->FindParam(record->GetGroup(), record->GetName());
      if (param) {
        param->SetValue(record->GetValue());
        LogParam(record->GetGroup(), record->GetName(), record->GetValue());
      } else {
        log.error(util::format_text("Unknown parameter [%1] in group [%2].", record->GetName(),
                                    record->GetGroup()));
      }
    }

    if (m_upgraded) {
      try {
        log.info("The config file has been updated, saving the new version to the file.");
        // The backup comes first, so when copying fails the rewrite is skipped and the original
        // file is left untouched.
        WriteBackupCopy(path, path + ".bak");
        // Mode 0 selects every parameter, and flag bit 2 drops undocumented ones still at their
        // default. The rewritten file therefore lists every documented key plus the undocumented
        // keys that hold a changed value.
        Save(CUtf8String(path), 0, 2);
      } catch (const std::exception& e) {
        // The values are in force; only the file on disk keeps its old names.
        log.error_with_exception(
            util::format_text("Failed to overwrite config file [%1] after upgrading.", path), e);
      }
    }

    CAgentOptions& options = CAgentOptions::Instance();
    // With the check on, the option is left as it is; only a file that turns it off sets it.
    if (!m_connectionSecurity.objectStorageTLSRevocationCheck.Get()) {
      options.SetOption("ObjectStorageTLSRevocationCheck", "false");
    }
    options.SetOption("ObjectStorageTlsRevocationCrlLiveHours",
                      std::to_string(m_connectionSecurity.crlLiveTime.Get()));
    trace.succeeded();
  } catch (const std::exception& e) {
    m_path.clear();
    trace.failed();
    exc::rethrow_with_trace_fmt2("%1: Failed to read from file [%2].", "CConfFile", path, e);
  }
}

void CConfFile::Save(const CUtf8String& path, int mode, unsigned flags) {
  logging::log_section_t& log = logging::common_lib_section();
  logging::trace_t trace(log, util::format_text("Saving config file [%1].", path));
  try {
    const configparserlib::CConfigArea::GroupTable groups = m_area->GetGroups();
    configparserlib::CIniFileParser::Records chosen;
    for (const auto& group : groups) {
      for (const auto& entry : group.second->GetParams()) {
        const std::shared_ptr<configparserlib::CConfigParam>& param = entry.second;
        if (!IsSelected(*param, mode, flags)) continue;
        if (param->IsModified()) LogParam(param->GetGroup(), param->GetName(), param->GetValue());
        chosen.push_back(param);
      }
    }
    // Nothing is written until every parameter has been chosen, so a failure while choosing leaves
    // the file as it was.
    configparserlib::CIniFileParser(path).Save(chosen, m_headerLines);
    trace.succeeded();
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace_fmt2("%1: Failed to save to file [%2].", "CConfFile", path, e);
  }
}

void CConfFile::SaveToDefaultPath(int mode, unsigned flags) {
  Save(CUtf8String(GetConfigFilePath()), mode, flags);
}

std::shared_ptr<configparserlib::CConfigParam> CConfFile::FindParam(const CUtf8String& group,
                                                                    const CUtf8String& name) const {
  try {
    return m_area->FindParam(group, name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to find parameter [%2] of group [%3] value.", "CConfFile", name,
                                 group, e);
  }
}

void CConfFile::SetParamValue(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value) {
  try {
    // The check runs before the key is looked up. The catch shows the names through
    // VisibleLineText, so control characters in them do not reach the message raw.
    CheckSingleLine(group, name, value);
    m_area->GetParam(group, name)->SetValue(value);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to set parameter [%2] of group [%3] value.", "CConfFile",
                                 configparserlib::VisibleLineText(name),
                                 configparserlib::VisibleLineText(group), e);
  }
}

void CConfFile::ResetParamValue(const CUtf8String& group, const CUtf8String& name) {
  try {
    const auto param = m_area->GetParam(group, name);
    param->SetValue(param->GetDefaultValue());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to reset parameter [%2] of group [%3] value.", "CConfFile", name,
                                 group, e);
  }
}

std::shared_ptr<CConfFileDiff> CConfFile::GetDiff() const {
  try {
    return CConfFileDiff::Create(*m_area);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get diff.", "CConfFile", e);
  }
}

std::shared_ptr<CConfFile> MakeConfFile(const std::string& path) {
  // If Load throws, the new object is released here, so a caller never receives a half-loaded one.
  auto confFile = std::make_shared<CConfFile>();
  confFile->Load(path);
  return confFile;
}

namespace {

// Made during static initialisation (constant-initialised, so before any other file's statics can
// call in); guards the current object and every load through GetConfFile.
std::mutex g_confFileMutex;
std::shared_ptr<CConfFile> g_confFile;

}  // namespace

std::shared_ptr<CConfFile> GetConfFile(bool reload) {
  // The lock covers the lookup and the load, so concurrent first calls make and load a single
  // object.
  std::lock_guard<std::mutex> lock(g_confFileMutex);
  // Without reload the existing object is returned at once, even one left at its defaults after a
  // failed load.
  if (g_confFile && !reload) return g_confFile;

  logging::log_section_t& log = logging::common_lib_section();
  std::string path;
  try {
    path = GetConfigFilePath();
    // A reload loads into the existing object, so keys no longer in the file keep the values of
    // the earlier load rather than going back to their defaults.
    if (!g_confFile) g_confFile = std::make_shared<CConfFile>();
    if (CPathUtils::Exists(path)) {
      g_confFile->Load(path);
    } else {
      log.info(util::format_text("File [%1] does not exist, default settings will be used.", path));
    }
  } catch (const std::exception& e) {
    // The path is still empty here when GetConfigFilePath itself threw.
    log.error(util::format_text("Failed to read config file by default path [%1].\n%2", path, e.what()));
    g_confFile = std::make_shared<CConfFile>();
  }
  return g_confFile;
}

}  // namespace conffile
}  // namespace wdrcommonlib
