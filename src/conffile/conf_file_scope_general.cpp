/*
 * Binds the eighteen "general" keys to their holders and registers each one with a default and a
 * description. It also offers three getters that read the FIPS switch and the two crypto provider
 * paths back from their holders. Defaults mix literal paths, empty texts, an empty list, switches
 * and unsigned counts, and each literal suffix follows its holder's type.
 */
#include "conffile/conf_file_scope_general.h"

#include "text/system_root.h"

namespace wdrcommonlib {
namespace conffile {

// All eighteen holders get the section from GetSection(), which is usable because the base is
// complete before members are built. The list follows declaration order, which is the order C++
// runs it in regardless.
CConfFileScopeGeneral::CConfFileScopeGeneral()
    : AConfFileScope("general"),
      backupDisksMountFolder(GetSection(), "backupDisksMountFolder"),
      backupDisksFsMountFolder(GetSection(), "backupDisksFsMountFolder"),
      ignoreFuseBug(GetSection(), "ignoreFuseBug"),
      customRecoveryIsoUrl(GetSection(), "customRecoveryIsoUrl"),
      useEmbeddedScheduler(GetSection(), "useEmbeddedScheduler"),
      useRestApiUi(GetSection(), "useRestApiUi"),
      caTrustStores(GetSection(), "caTrustStores"),
      IsUnsecureLoggingEnabled(GetSection(), "IsUnsecureLoggingEnabled"),
      AgentManagementMaxFileNameLength(GetSection(), "AgentManagementMaxFileNameLength"),
      leaseTimeoutInMinutes(GetSection(), "leaseTimeoutInMinutes"),
      MetaCheckerEnabled(GetSection(), "MetaCheckerEnabled"),
      MetaCheckerCheckFakeRule(GetSection(), "MetaCheckerCheckFakeRule"),
      FailSessionIfMetaInconsistentNewRepos(GetSection(), "FailSessionIfMetaInconsistentNewRepos"),
      JobQueueCapacity(GetSection(), "JobQueueCapacity"),
      forceHealthCheckEnabled(GetSection(), "forceHealthCheckEnabled"),
      fipsMode(GetSection(), "fipsMode"),
      cryptoProviderDir(GetSection(), "cryptoProviderDir"),
      cryptoProviderConfig(GetSection(), "cryptoProviderConfig") {}

CConfFileScopeGeneral::~CConfFileScopeGeneral() = default;

void CConfFileScopeGeneral::RegisterParams(configparserlib::CConfigArea& area) {
  backupDisksMountFolder.Register(area, "/tmp/oskelflr", "Root folder path for mount backup disks", true);
  backupDisksFsMountFolder.Register(area, "/mnt/backup",
                                    "Root folder path for mount file systems of backup disks", true);
  ignoreFuseBug.Register(area, false, "Force FUSE mount on kernels 4.0.0-4.1.33 (for file level restore)",
                         true);
  // Defaults to empty text. MetaCheckerCheckFakeRule below is the other string key here whose
  // default is empty.
  customRecoveryIsoUrl.Register(area, "", "Custom Oskel Recovery ISO URL", true);
  useEmbeddedScheduler.Register(area, true, "Use Embedded scheduler", false);
  useRestApiUi.Register(area, false, "Use Rest API in oskelconfig UI", false);
  // A default-constructed vector makes the list empty unless the file sets it. The description
  // shows several paths joined by commas.
  caTrustStores.Register(
      area, std::vector<std::string>(),
      "Local CA certificates stores paths, comma separated. Example: ca-trust-stores=/path1,/path2", true);
  IsUnsecureLoggingEnabled.Register(area, false, "Stop truncating secure messages", false);
  AgentManagementMaxFileNameLength.Register(area, 0ul,
                                            "Maximum allowed path length for deduplication appliances", true);
  MetaCheckerEnabled.Register(area, false, "Fail session if meta inconsistent", true);
  MetaCheckerCheckFakeRule.Register(area, "", "Fake meta checker result", false);
  FailSessionIfMetaInconsistentNewRepos.Register(
      area, true, "Fail session if meta inconsistent for new repositories type", false);
  // Default 30 minutes. AgentManagementMaxFileNameLength above and JobQueueCapacity below are the
  // other unsigned long keys, defaulting to 0 and 3.
  leaseTimeoutInMinutes.Register(
      area, 30ul, "Keepalive for connections from the Agent to Oskel Backup server (minutes)", false);
  JobQueueCapacity.Register(area, 3ul, "Job queue maximum capacity", true);
  fipsMode.Register(area, true, "Enable FIPS mode", true);
  forceHealthCheckEnabled.Register(area, false, "Enable force Health check for Object storage", false);
  // Both crypto defaults pass through util::system_path, unlike the literal mount folder paths
  // registered at the top.
  cryptoProviderDir.Register(
      area, util::system_path("/opt/oskel/oskelagentforlinux/openssl3/3.0.0/lib/ossl-modules/"),
      "Crypto provider search path", true);
  cryptoProviderConfig.Register(
      area, util::system_path("/opt/oskel/oskelagentforlinux/openssl3/3.0.0/ssl/openssl.cnf"),
      "Config for crypto providers", true);
}

// Returns a std::string by value, so the caller owns its own text, independent of later reads of
// the holder.
std::string CConfFileScopeGeneral::GetCryptoProviderDir() const { return cryptoProviderDir.Get(); }

std::string CConfFileScopeGeneral::GetCryptoProviderConfig() const { return cryptoProviderConfig.Get(); }

bool CConfFileScopeGeneral::IsFipsMode() const { return fipsMode.Get(); }

}  // namespace conffile
}  // namespace wdrcommonlib
