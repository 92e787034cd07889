/*
 * Binds the eighteen "job" keys to their holders and registers each one with a default and a
 * description; nothing in this file reads them back. The numeric holders mix int, long, unsigned
 * int and unsigned long, and each default's literal suffix follows its holder's type.
 */
#include "conffile/conf_file_scope_job.h"

namespace wdrcommonlib {
namespace conffile {

// Every holder is tied to the "job" section. This list matches the declaration order, which is the
// order C++ builds members in.
CConfFileScopeJob::CConfFileScopeJob()
    : AConfFileScope("job"),
      retriesCount(GetSection(), "retriesCount"),
      failoverNosnap(GetSection(), "failoverNosnap"),
      retriesInterval(GetSection(), "retriesInterval"),
      retryAllErrors(GetSection(), "retryAllErrors"),
      enableFileBackupTracing(GetSection(), "enableFileBackupTracing"),
      enableFileBackupVerbose(GetSection(), "enableFileBackupVerbose"),
      blockSize(GetSection(), "blockSize"),
      indexerMaxNestedFolders(GetSection(), "indexerMaxNestedFolders"),
      useEAInode(GetSection(), "useEAInode"),
      objectStorageCredsPollingIntervalHours(GetSection(), "objectStorageCredsPollingIntervalHours"),
      dmtStorageLockRetryTimeoutMs(GetSection(), "dmtStorageLockRetryTimeoutMs"),
      objectStorageEndpointTestConnectionTimeoutSec(GetSection(),
                                                    "objectStorageEndpointTestConnectionTimeoutSec"),
      retentionDaysBackupsCountMin(GetSection(), "retentionDaysBackupsCountMin"),
      retentionRestorePoints(GetSection(), "retentionRestorePoints"),
      useLegacyExt(GetSection(), "useLegacyExt"),
      isDeadlockTest(GetSection(), "isDeadlockTest"),
      runFsck(GetSection(), "runFsck"),
      triggerFsckForLegacyExt(GetSection(), "triggerFsckForLegacyExt") {}

CConfFileScopeJob::~CConfFileScopeJob() = default;

void CConfFileScopeJob::RegisterParams(configparserlib::CConfigArea& area) {
  retriesCount.Register(area, 3ul, "New job default retries count", true);
  failoverNosnap.Register(area, false, "Failover to snapshot-less file-level backup mode", false);
  // This is the only int holder, so 600 carries no suffix; 600 seconds is ten minutes.
  retriesInterval.Register(area, 600, "Job retry delay interval (seconds)", true);
  retryAllErrors.Register(
      area, true, "Retry all errors, set to 'false' to enable retries only for 'snapshot overflow'", true);
  enableFileBackupTracing.Register(area, false, "Enable file-level backup trace log", false);
  enableFileBackupVerbose.Register(area, false, "Enable file-level backup verbose logging", false);
  // 4096 is one of the three values the description names, with 0 and 65536. Nothing here rejects
  // other numbers.
  blockSize.Register(area, 4096u, "File system block size in bytes: 0 = Auto, 4096, 65536", true);
  indexerMaxNestedFolders.Register(
      area, 2048u, "Maximum nesting depth of directories in the created file system indexes.", true);
  // A signed long holder whose default, 2, is the description's Auto. As with blockSize, the
  // listed values are not enforced in this file.
  useEAInode.Register(area, 2L,
                      "File system ea_inode extension: 0 = Off, 1 = On, 2 = Auto. Do not forget to run full "
                      "backup after change!",
                      true);
  // Default is one hour; the description treats 0 as disabled.
  objectStorageCredsPollingIntervalHours.Register(
      area, 1ul, "Object storage credentials polling interval in hours (0 - disabled)", false);
  // 604800000 ms is 604800 s, which is seven days.
  dmtStorageLockRetryTimeoutMs.Register(area, 604800000ul, "Oskel Skyport backup storage lock retry timeout",
                                        false);
  objectStorageEndpointTestConnectionTimeoutSec.Register(
      area, 5ul, "Object storage endpoint test connection timeout (seconds)", false);
  retentionDaysBackupsCountMin.Register(
      area, 3ul, "The minimal count of restore points to keep on daily retention", true);
  retentionRestorePoints.Register(area, false, "Enable restore points retention type", false);
  useLegacyExt.Register(area, false, "Use legacy ext filesystem implementation", false);
  isDeadlockTest.Register(area, false, "DEBUG! ONLY FOR DEADLOCK TEST", false);
  runFsck.Register(area, false, "Run filesystem check (fsck) after file level backup", false);
  // Defaults to true, while runFsck above defaults to false.
  triggerFsckForLegacyExt.Register(area, true, "Trigger filesystem check (fsck) for old backup format (v3).",
                                   false);
}

}  // namespace conffile
}  // namespace wdrcommonlib
