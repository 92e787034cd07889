/*
 * Builds the core section's holders and files their parameters. Program paths are built from a
 * system-rooted folder and the build's binary names; socket, temp and data paths are literal; log
 * rotation limits and service settings follow. GetConfiguratorFileName then derives a process-wide
 * file name from the registered configuratorPath.
 */
#include "conffile/conf_file_scope_core.h"

#include "buildinfo/constants_storage.h"
#include "fs/path_utils.h"
#include "text/format_positional.h"
#include "text/system_root.h"

namespace wdrcommonlib {
namespace conffile {

// Holders get the section from the base, which is constructed before them.
CConfFileScopeCore::CConfFileScopeCore()
    : AConfFileScope("core"),
      agentPath(GetSection(), "agentPath"),
      configuratorPath(GetSection(), "configuratorPath"),
      managerPath(GetSection(), "managerPath"),
      servicePath(GetSection(), "servicePath"),
      updatedbPath(GetSection(), "updatedbPath"),
      serviceSocketPath(GetSection(), "serviceSocketPath"),
      eventsSocketPath(GetSection(), "eventsSocketPath"),
      logsFolder(GetSection(), "logsFolder"),
      logsRotateDays(GetSection(), "logsRotateDays"),
      logsMaxSize(GetSection(), "logsMaxSize"),
      logsMaxAgesNum(GetSection(), "logsMaxAgesNum"),
      agentIdPath(GetSection(), "agentIdPath"),
      tempFolder(GetSection(), "tempFolder"),
      agentIdFilePath(GetSection(), "agentIdFilePath"),
      publicCloudRegionsAutoUpdateHours(GetSection(), "publicCloudRegionsAutoUpdateHours"),
      publicCloudRegionsLocalXmlPath(GetSection(), "publicCloudRegionsLocalXmlPath"),
      debugShiftTimeInMinutes(GetSection(), "debugShiftTimeInMinutes"),
      logRestApiRequests(GetSection(), "logRestApiRequests"),
      restApiPort(GetSection(), "restApiPort") {}

CConfFileScopeCore::~CConfFileScopeCore() = default;

void CConfFileScopeCore::RegisterParams(configparserlib::CConfigArea& area) {
  // The fixed system paths go through the build's system root; the agent's other paths stay literal.
  const std::string programFolder = util::system_path("/opt/oskel/bin");
  const std::string& agent = GetAgentBinaryName();
  const std::string& configurator = GetConfiguratorBinaryName();
  const std::string& jobManager = GetJobManagerBinaryName();
  const std::string& service = GetServiceBinaryName();
  const std::string& updateDb = GetUpdateDbBinaryName();
  const std::string& agentId = GetAgentIdBinaryName();
  // Builds descriptions such as "Path to <name>" by filling %1 with the binary name.
  const auto pathTo = [](const std::string& program) {
    return util::format_positional("Path to %1", {program});
  };

  // The default is the binary's name combined with programFolder; the same name also yields the
  // description.
  agentPath.Register(area, CPathUtils::Combine(programFolder, agent), pathTo(agent), false);
  configuratorPath.Register(area, CPathUtils::Combine(programFolder, configurator), pathTo(configurator),
                            false);
  managerPath.Register(area, CPathUtils::Combine(programFolder, jobManager), pathTo(jobManager), false);
  servicePath.Register(area, CPathUtils::Combine(programFolder, service), pathTo(service), false);
  updatedbPath.Register(area, CPathUtils::Combine(programFolder, updateDb), pathTo(updateDb), false);
  // The description names the service binary, while the socket path itself is fixed text.
  serviceSocketPath.Register(area, "/var/tmp/oskel/socket/oskelservice.sock",
                             util::format_positional("Path to %1 socket file", {service}), false);
  eventsSocketPath.Register(area, "/var/tmp/oskel/socket/events.sock",
                            util::format_positional("Path to %1 events socket file", {service}), false);
  logsFolder.Register(area, util::system_path("/var/log/oskel"), "Path to directory with logs", true);
  logsRotateDays.Register(area, 14ul, "Logs rotation period, days", true);
  // 15728640 bytes is 15 × 1024 × 1024, that is 15 MiB.
  logsMaxSize.Register(area, 15728640ul, "Maximum log file size, bytes", true);
  // 10u selects unsigned int, matching the holder's type, whose bounded read allows 0 up to the
  // unsigned int maximum.
  logsMaxAgesNum.Register(area, 10u, "Maximum count of archived log files", true);
  agentIdPath.Register(area, CPathUtils::Combine(programFolder, agentId), pathTo(agentId), false);
  tempFolder.Register(area, "/tmp/oskel", "Path to the tmp directory", false);
  agentIdFilePath.Register(area, util::system_path("/etc/oskelagentid"),
                           "Path to the file containing system UUID", false);
  // 24 converts to unsigned short and prints "24"; this is a base holder, so there is no clamped
  // read.
  publicCloudRegionsAutoUpdateHours.Register(
      area, 24, "Auto update interval for object storage regions info, hours", false);
  publicCloudRegionsLocalXmlPath.Register(area, "/var/lib/oskel/PublicCloudRegions.xml",
                                          "Path to public cloud regions xml", false);
  // 0L chooses the long DefaultText overload, giving "0".
  debugShiftTimeInMinutes.Register(area, 0L, "Time offset in minutes", false);
  logRestApiRequests.Register(area, false,
                              "Is simple logging of requests and responses enabled for REST API?", false);
  // 10808 fits in unsigned short, whose DefaultText prints it through unsigned long as "10808".
  restApiPort.Register(area, 10808, "RestAPI port", false);
}

// configuratorPath.Get throws while the scope is unregistered, so calls before RegisterParams fail
// and a later call retries. Concurrent first calls wait for one initialization, and later edits of
// the parameter's text are never seen.
const std::string& CConfFileScopeCore::GetConfiguratorFileName() const {
  // A first call that throws leaves the static unset, so the next call tries again.
  static const std::string fileName = CPathUtils::GetFileName(configuratorPath.Get());
  return fileName;
}

}  // namespace conffile
}  // namespace wdrcommonlib
