#include "conffile/conf_file_upgrade.h"

#include <map>
#include <string>

#include "logging/common_lib_section.h"
#include "logging/trace.h"
#include "text/format_text.h"

namespace wdrcommonlib {
namespace conffile {

namespace {

// Old "section.key" to new "section.key", built once on first use.
const std::map<std::string, std::string>& RenameTable() {
  static const std::map<std::string, std::string> table = {
      {"general.agentpath", "core.agentPath"},
      {"general.agentidPath", "core.agentIdPath"},
      {"general.managerPath", "core.managerPath"},
      {"general.updatedbPath", "core.updatedbPath"},
      {"general.logsfolder", "core.logsFolder"},
      {"general.logsRotateDays", "core.logsRotateDays"},
      {"general.temporaryDirectory", "core.tempFolder"},
      {"skyport.crlCheckMode", "connectionSecurity.crlCheckMode"},
      {"skyport.httpProxyUrl", "connectionSecurity.httpProxyUrl"},
      {"skyport.httpProxyLogin", "connectionSecurity.httpProxyLogin"},
      {"skyport.httpProxyPasswd", "connectionSecurity.httpProxyPasswd"},
      {"skyport.crlLiveTime", "connectionSecurity.crlLiveTime"},
      {"skyport.requireRootCert", "connectionSecurity.requireRootCert"},
  };
  return table;
}

// One pass over the records; true when it renamed any.
bool RenameOnce(std::vector<std::shared_ptr<configparserlib::CParamRecord>>& records) {
  logging::log_section_t& section = logging::common_lib_section();
  const auto& table = RenameTable();
  bool changed = false;
  for (auto& record : records) {
    const std::string oldName = util::format_text("%1.%2", record->GetGroup(), record->GetName());
    const auto row = table.find(oldName);
    if (row == table.end()) continue;
    const std::string& newName = row->second;
    // Exactly two pieces: one section name and one key name around a single dot.
    const std::string::size_type dot = newName.find('.');
    if (dot == std::string::npos || newName.find('.', dot + 1) != std::string::npos) {
      section.error(util::format_text("Bad full parameter name [%1] format.", newName));
      section.error(util::format_text("Failed to upgrade parameter [%1].", oldName));
      continue;
    }
    record = std::make_shared<configparserlib::CParamRecord>(CUtf8String(newName.substr(0, dot)),
                                                             CUtf8String(newName.substr(dot + 1)),
                                                             record->GetValue(), record->GetDescription());
    section.info(util::format_text("%1 -> %2", oldName, newName));
    changed = true;
  }
  return changed;
}

}  // namespace

bool UpgradeConfFile(std::vector<std::shared_ptr<configparserlib::CParamRecord>>& records) {
  logging::trace_t trace(logging::common_lib_section(), "Upgrading config file.");
  bool upgraded = false;
  // Renamed records are looked up again until a pass changes nothing; no new name is also an old one,
  // so the second pass ends it.
  while (!records.empty() && RenameOnce(records)) upgraded = true;
  trace.succeeded();
  return upgraded;
}

}  // namespace conffile
}  // namespace wdrcommonlib
