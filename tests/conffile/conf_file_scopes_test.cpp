/*
 * Checks that registering every configuration scope yields exactly the parameters a key table
 * describes. ReadKeyTable supplies the expected rows, CAllScopes::RegisterAll fills a config area,
 * and each row is compared with the area's parameter: group, name, default, description,
 * documented flag and separator. CHolderBinding separately walks each typed holder field of
 * CAllScopes and records a kind label, bounds text and separator per (section, key), so the
 * table's type columns are checked against the C++ declarations too. The other tests pin the
 * documented subset, a few concrete defaults, and the section each scope reports even before
 * registration.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "conffile/all_scopes_fixture.h"
#include "conffile/conf_file_keys.h"
#include "configparserlib/config_area.h"
#include "text/system_root.h"

namespace {

using namespace wdrcommonlib::conffile;

// What a holder's type and construction say: kind, bounds ("-" none, "type" the type's limits, else
// "min..max") and separator.
struct SHolderInfo {
  // One of the labels the Bind overloads pass, such as "u32" or "list"; compared with the table's
  // kind column.
  std::string kind;
  // "-" for the CConfFileParamBase holders, which are bound without a range; otherwise whatever
  // Bounds returns.
  std::string bounds;
  // The holder's own GetSeparator, which the first test compares with the table rather than with
  // the area parameter's separator.
  char separator;
};

// Prints "type" only when both limits equal std::numeric_limits<T>::min() and max(); any other
// pair is printed as "min..max", e.g. an unsigned int holder limited to 1 and 65535 gives
// "1..65535".
template <class T>
std::string Bounds(const CConfFileParam<T>& holder) {
  if (holder.GetMin() == std::numeric_limits<T>::min() && holder.GetMax() == std::numeric_limits<T>::max()) {
    return "type";
  }
  std::ostringstream text;
  // Plain stream output with no boolalpha, so bool limits print as 0 and 1 and floats use the
  // default six significant digits; the table's bounds column must be written the same way.
  text << holder.GetMin() << ".." << holder.GetMax();
  return text.str();
}

// Builds a (section, key) to SHolderInfo map from the holder fields of an already constructed
// CAllScopes, reading only their getters.
class CHolderBinding {
 public:
  // Each holder must be listed exactly once: a missing one makes the map smaller than the 134 the
  // first test expects, and a second listing fails the EXPECT_TRUE in Add.
  explicit CHolderBinding(const CAllScopes& s) {
    Bind(s.general.backupDisksMountFolder);
    Bind(s.general.backupDisksFsMountFolder);
    Bind(s.general.ignoreFuseBug);
    Bind(s.general.customRecoveryIsoUrl);
    Bind(s.general.useEmbeddedScheduler);
    Bind(s.general.useRestApiUi);
    Bind(s.general.caTrustStores);
    Bind(s.general.IsUnsecureLoggingEnabled);
    Bind(s.general.AgentManagementMaxFileNameLength);
    Bind(s.general.MetaCheckerEnabled);
    Bind(s.general.MetaCheckerCheckFakeRule);
    Bind(s.general.FailSessionIfMetaInconsistentNewRepos);
    Bind(s.general.leaseTimeoutInMinutes);
    Bind(s.general.JobQueueCapacity);
    Bind(s.general.fipsMode);
    Bind(s.general.forceHealthCheckEnabled);
    Bind(s.general.cryptoProviderDir);
    Bind(s.general.cryptoProviderConfig);
    Bind(s.core.agentPath);
    Bind(s.core.configuratorPath);
    Bind(s.core.managerPath);
    Bind(s.core.servicePath);
    Bind(s.core.updatedbPath);
    Bind(s.core.serviceSocketPath);
    Bind(s.core.eventsSocketPath);
    Bind(s.core.logsFolder);
    Bind(s.core.logsRotateDays);
    Bind(s.core.logsMaxSize);
    Bind(s.core.logsMaxAgesNum);
    Bind(s.core.agentIdPath);
    Bind(s.core.tempFolder);
    Bind(s.core.agentIdFilePath);
    Bind(s.core.publicCloudRegionsAutoUpdateHours);
    Bind(s.core.publicCloudRegionsLocalXmlPath);
    Bind(s.core.debugShiftTimeInMinutes);
    Bind(s.core.logRestApiRequests);
    Bind(s.core.restApiPort);
    Bind(s.db.path);
    Bind(s.db.schemePath);
    Bind(s.db.schemeUpgradePath);
    Bind(s.backup.priority);
    Bind(s.backup.ioRateLimit);
    Bind(s.backup.clusterAlign);
    Bind(s.backup.verboseDevEnumLogging);
    Bind(s.backup.verboseRepoLimitsLogging);
    Bind(s.backup.objectStorageImmutabilityGenerationDays);
    Bind(s.backup.performanceTierOffloadImmutabilityBufferDays);
    Bind(s.backup.performanceTierArchivalImmutabilityBufferDays);
    Bind(s.backup.devObjectStorageImmutabilityGenerationMinutes);
    Bind(s.backup.devObjectStorageImmutabilityPeriodMinutes);
    Bind(s.backup.devObjectStorageStandalonePointImmutabilityMinutes);
    Bind(s.backup.devDirectBackupDailyRetentionImmutabilityInMinutesEnabled);
    Bind(s.backup.devDirectBackupDailyRetentionImmutabilityInMinutesMultiplyCoefficient);
    Bind(s.backup.devDirectBackupGfsImmutabilityInMinutesEnabled);
    Bind(s.backup.devDirectBackupGfsImmutabilityInMinutesMultiplyCoefficient);
    Bind(s.backup.safeGetImmutabilityConfigForS3);
    Bind(s.backup.safeGetImmutabilityConfigForS3Compatible);
    Bind(s.backup.safeGetImmutabilityConfigForGoogleCloud);
    Bind(s.backup.ignoreDevices);
    Bind(s.backup.excludedDevFsMasks);
    Bind(s.backup.ignoreInactiveLvm);
    Bind(s.backup.ignoreGraphEnumErrors);
    Bind(s.backup.useIndexing);
    Bind(s.backup.networkFileSystems);
    Bind(s.backup.filesystemsWithoutBlockDev);
    Bind(s.backup.bootBackupType);
    Bind(s.backup.bootFreezeFileSystems);
    Bind(s.backup.ignoreEfiBootRecordsWarnings);
    Bind(s.filelevel.AddSpaceIfZero);
    Bind(s.filelevel.StorageDeviceSize);
    Bind(s.filelevel.xattrBackup);
    Bind(s.filelevel.xattrWarnings);
    Bind(s.filelevel.skippedFilesWarnings);
    Bind(s.filelevel.resumeBackup);
    Bind(s.filelevel.flushIntervalMinutes);
    Bind(s.filelevel.syncFilesCreationThresholdMBytes);
    Bind(s.filelevel.rootRecursion);
    Bind(s.filelevel.fuse3Path);
    Bind(s.job.retriesCount);
    Bind(s.job.failoverNosnap);
    Bind(s.job.retriesInterval);
    Bind(s.job.retryAllErrors);
    Bind(s.job.enableFileBackupTracing);
    Bind(s.job.enableFileBackupVerbose);
    Bind(s.job.blockSize);
    Bind(s.job.indexerMaxNestedFolders);
    Bind(s.job.useEAInode);
    Bind(s.job.objectStorageCredsPollingIntervalHours);
    Bind(s.job.dmtStorageLockRetryTimeoutMs);
    Bind(s.job.objectStorageEndpointTestConnectionTimeoutSec);
    Bind(s.job.retentionDaysBackupsCountMin);
    Bind(s.job.retentionRestorePoints);
    Bind(s.job.useLegacyExt);
    Bind(s.job.isDeadlockTest);
    Bind(s.job.runFsck);
    Bind(s.job.triggerFsckForLegacyExt);
    Bind(s.scripts.ignoreFreezeThawFailures);
    Bind(s.scripts.timeoutPrePost);
    Bind(s.scripts.timeoutFreezeThaw);
    Bind(s.policySelfSync.jobInterval);
    Bind(s.policySelfSync.scheduleInterval);
    Bind(s.policySelfSync.discoveryInterval);
    Bind(s.policySelfSync.catchAllDiscoveryStartTimeMin);
    Bind(s.policySelfSync.scriptsDirectory);
    Bind(s.policySelfSync.enabled);
    Bind(s.objectStorageCredsSelfSync.syncIntervalHours);
    Bind(s.agentMgmnt.maxFileNameLength);
    Bind(s.agentMgmnt.restrictKsrPolling);
    Bind(s.connectionSecurity.isIdentityServiceEnabled);
    Bind(s.connectionSecurity.kerberosTicketRenewInterval);
    Bind(s.connectionSecurity.isNtlmEnabled);
    Bind(s.connectionSecurity.isPamAuthEnabled);
    Bind(s.connectionSecurity.httpProxyUrl);
    Bind(s.connectionSecurity.httpProxyLogin);
    Bind(s.connectionSecurity.httpProxyPasswd);
    Bind(s.connectionSecurity.useOcspStapling);
    Bind(s.connectionSecurity.useOcspDirect);
    Bind(s.connectionSecurity.useCrlCheck);
    Bind(s.connectionSecurity.requireRootCert);
    Bind(s.connectionSecurity.allowExpiredCerts);
    Bind(s.connectionSecurity.allowHostnameMismatch);
    Bind(s.connectionSecurity.crlCheckMode);
    Bind(s.connectionSecurity.crlLiveTime);
    Bind(s.connectionSecurity.allowNonSslS3compat);
    Bind(s.connectionSecurity.objectStorageTLSRevocationCheck);
    Bind(s.reconnects.enabled);
    Bind(s.reconnects.attemptInterval);
    Bind(s.reconnects.overallTimeout);
    Bind(s.restore.useMountPort);
    Bind(s.restore.useNFSPort);
    Bind(s.restore.mountProtocol);
    Bind(s.restore.mountReadSize);
    Bind(s.restore.mountRW);
    Bind(s.restore.concurrentlyAccessedFilesCount);
  }

  const std::map<std::pair<std::string, std::string>, SHolderInfo>& Holders() const { return m_holders; }

 private:
  // emplace leaves an existing entry untouched, so a duplicate (section, key) keeps the first
  // holder's info, and the failed insert is reported with the section and key it collided on.
  template <class Holder>
  void Add(const Holder& holder, const std::string& kind, const std::string& bounds) {
    const bool inserted = m_holders
                              .emplace(std::make_pair(holder.GetSection(), holder.GetKey()),
                                       SHolderInfo{kind, bounds, holder.GetSeparator()})
                              .second;
    EXPECT_TRUE(inserted) << holder.GetSection() << "." << holder.GetKey();
  }
  // Overload resolution on the holder's declared type picks the label, so a field whose type has
  // no matching overload fails to compile instead of being recorded with a wrong kind.
  void Bind(const CConfFileParamBase<std::string>& h) { Add(h, "string", "-"); }
  void Bind(const CConfFileParamBase<std::vector<std::string>>& h) { Add(h, "list", "-"); }
  void Bind(const CConfFileParamBase<unsigned short>& h) { Add(h, "u16", "-"); }
  void Bind(const CConfFileParamBase<int>& h) { Add(h, "s32", "-"); }
  void Bind(const CConfFileParamBase<long>& h) { Add(h, "s64", "-"); }
  // A holder declared as CConfFileParam<long> takes this overload and reports its range; one
  // declared as CConfFileParamBase<long> takes the "-" overload above.
  void Bind(const CConfFileParam<long>& h) { Add(h, "s64", Bounds(h)); }
  void Bind(const CConfFileParam<bool>& h) { Add(h, "bool", Bounds(h)); }
  void Bind(const CConfFileParam<unsigned int>& h) { Add(h, "u32", Bounds(h)); }
  void Bind(const CConfFileParam<unsigned long>& h) { Add(h, "u64", Bounds(h)); }
  void Bind(const CConfFileParam<float>& h) { Add(h, "float", Bounds(h)); }

  // Ordered by section, then key, using std::pair's lexicographic comparison.
  std::map<std::pair<std::string, std::string>, SHolderInfo> m_holders;
};

// Cross-checks three views of one key set: the table rows, the parameters registered in the area,
// and the holders found by CHolderBinding.
TEST(ConfFileScopes, EveryKeyIsRegisteredAsTheTableSays) {
  const std::vector<SKeyRow> rows = ReadKeyTable();
  // ASSERT so that a table of a different size stops here, before the per-row loop reports many
  // unrelated failures.
  ASSERT_EQ(134u, rows.size());
  CAllScopes scopes;
  scopes.RegisterAll();
  const CHolderBinding binding(scopes);

  std::size_t parameters = 0;
  // Sums the parameters across all groups; with 13 groups this must reach the same 134 as the
  // table and the holder map.
  for (const auto& group : scopes.area.GetGroups()) parameters += group.second->GetParams().size();
  EXPECT_EQ(13u, scopes.area.GetGroups().size());
  EXPECT_EQ(134u, parameters);
  EXPECT_EQ(134u, binding.Holders().size());

  for (const SKeyRow& row : rows) {
    SCOPED_TRACE(row.section + "." + row.key);
    // A missing parameter ends only this row's checks; SCOPED_TRACE above names the row in every
    // failure.
    const auto param = scopes.area.FindParam(CUtf8String(row.section), CUtf8String(row.key));
    ASSERT_TRUE(param);
    EXPECT_EQ(row.section, param->GetGroup());
    EXPECT_EQ(row.key, param->GetName());
    // Nothing has been set yet, so the current value and the default must both equal the text the
    // table expects registration to produce.
    const std::string expected = row.RegisteredDefault();
    EXPECT_EQ(expected, param->GetValue());
    EXPECT_EQ(expected, param->GetDefaultValue());
    EXPECT_EQ(row.description, param->GetDescription());
    EXPECT_EQ(row.documented, param->IsDocumented());
    // Every area parameter reports ',' here, whereas the holder's separator checked below may
    // differ per key.
    EXPECT_TRUE(param->HasSeparator());
    EXPECT_EQ(',', param->GetSeparator());

    const auto holder = binding.Holders().find(std::make_pair(row.section, row.key));
    ASSERT_NE(binding.Holders().end(), holder);
    EXPECT_EQ(row.kind, holder->second.kind);
    EXPECT_EQ(row.bounds, holder->second.bounds);
    EXPECT_EQ(row.separator, holder->second.separator);
  }
}

// Counts the parameters flagged as documented: 63 of 134, spread over 11 of the 13 sections.
TEST(ConfFileScopes, DocumentedKeysAreTheOnesTheSaveKeeps) {
  CAllScopes scopes;
  scopes.RegisterAll();
  std::size_t documented = 0;
  std::set<std::string> sections;
  std::set<std::string> core;
  for (const auto& group : scopes.area.GetGroups()) {
    for (const auto& entry : group.second->GetParams()) {
      // Undocumented parameters are skipped, so a section appears in the set only through a
      // documented key.
      if (!entry.second->IsDocumented()) continue;
      ++documented;
      sections.insert(entry.second->GetGroup());
      if (entry.second->GetGroup() == "core") core.insert(entry.second->GetName());
    }
  }
  EXPECT_EQ(63u, documented);
  EXPECT_EQ(11u, sections.size());
  // agentMgmnt and db hold no documented key at all.
  EXPECT_EQ(0u, sections.count("agentMgmnt"));
  EXPECT_EQ(0u, sections.count("db"));
  // Within core only the four log settings are documented; paths and sockets are not.
  EXPECT_EQ((std::set<std::string>{"logsFolder", "logsRotateDays", "logsMaxSize", "logsMaxAgesNum"}), core);
}

TEST(ConfFileScopes, SpotValuesStraightFromTheSections) {
  CAllScopes scopes;
  scopes.RegisterAll();
  // GetParam is used rather than FindParam, so each lookup below assumes the key exists.
  const auto text = [&](const std::string& section, const std::string& key) -> std::string {
    return scopes.area.GetParam(CUtf8String(section), CUtf8String(key))->GetValue();
  };
  const auto description = [&](const std::string& section, const std::string& key) -> std::string {
    return scopes.area.GetParam(CUtf8String(section), CUtf8String(key))->GetDescription();
  };
  // List defaults read back from the area as single texts joined by ';'.
  EXPECT_EQ("nfs;nfs3;nfs4;smbfs;cifs;sshfs;ftpfs;sftpfs;vboxsf", text("backup", "networkFileSystems"));
  EXPECT_EQ("btrfs;ext2;ext3;ext4;f2fs;jfs;nilfs2;reiserfs;xfs", text("backup", "bootFreezeFileSystems"));
  EXPECT_EQ("nssvol;zfs;bcachefs", text("backup", "filesystemsWithoutBlockDev"));
  EXPECT_EQ("0.9", text("backup", "ioRateLimit"));
  // Path defaults pass through util::system_path, so the expected text is built the same way
  // rather than written literally.
  EXPECT_EQ(util::system_path("/opt/oskel/bin") + "/oskelagent", text("core", "agentPath"));
  EXPECT_EQ("Path to oskelagent", description("core", "agentPath"));
  EXPECT_EQ("Path to oskelservice socket file", description("core", "serviceSocketPath"));
  EXPECT_EQ("Path to oskelservice events socket file", description("core", "eventsSocketPath"));
  EXPECT_EQ("-1", text("policySelfSync", "catchAllDiscoveryStartTimeMin"));
  EXPECT_EQ("15728640", text("core", "logsMaxSize"));
  EXPECT_EQ("604800000", text("job", "dmtStorageLockRetryTimeoutMs"));
  EXPECT_EQ("1800000", text("reconnects", "overallTimeout"));
  EXPECT_EQ("10808", text("core", "restApiPort"));
  // From here the typed holders and the scope accessors are read directly instead of the area's
  // text.
  EXPECT_EQ(util::system_path("/var/log/oskel"), scopes.core.logsFolder.Get());
  EXPECT_EQ(15728640u, scopes.core.logsMaxSize.Get());
  EXPECT_EQ(10u, scopes.core.logsMaxAgesNum.Get());
  EXPECT_EQ(util::system_path("/opt/oskel/oskelagentforlinux/openssl3/3.0.0/lib/ossl-modules/"),
            scopes.general.GetCryptoProviderDir());
  EXPECT_EQ(util::system_path("/opt/oskel/oskelagentforlinux/openssl3/3.0.0/ssl/openssl.cnf"),
            scopes.general.GetCryptoProviderConfig());
  EXPECT_TRUE(scopes.general.IsFipsMode());
  EXPECT_EQ(168u, scopes.connectionSecurity.crlLiveTime.Get());
  EXPECT_TRUE(scopes.connectionSecurity.objectStorageTLSRevocationCheck.Get());
  EXPECT_EQ("tcp", scopes.restore.GetMountProtocol());
  EXPECT_EQ(1u, scopes.restore.GetConcurrentlyAccessedFilesCount());
}

// RegisterAll is not called, so each scope must know its section name from construction alone.
TEST(ConfFileScopes, EachScopeNamesItsSection) {
  CAllScopes scopes;
  const std::vector<std::pair<const AConfFileScope*, std::string>> cases = {
      {&scopes.general, "general"},
      {&scopes.core, "core"},
      {&scopes.db, "db"},
      {&scopes.backup, "backup"},
      {&scopes.filelevel, "filelevel"},
      {&scopes.job, "job"},
      {&scopes.scripts, "scripts"},
      {&scopes.policySelfSync, "policySelfSync"},
      {&scopes.objectStorageCredsSelfSync, "objectStorageCredsSelfSync"},
      {&scopes.agentMgmnt, "agentMgmnt"},
      {&scopes.connectionSecurity, "connectionSecurity"},
      {&scopes.reconnects, "reconnects"},
      {&scopes.restore, "restore"},
  };
  // The section names match the CAllScopes member names one to one.
  for (const auto& c : cases) EXPECT_EQ(c.second, c.first->GetSection());
}

}  // namespace
