/*
 * Builds the backup section's holders in declaration order; RegisterParams then creates each key's
 * parameter with its default text, description and documented flag. Numbers and switches are read
 * clamped through CConfFileParam. The int, string and list keys use CConfFileParamBase, whose only
 * typed read is for strings. Every holder here has a non-NUL separator, ',' by default and ';' for
 * the lists, so each parameter is created with the separator flag set. GetIoRateLimit applies a
 * second range on top of the float holder's bounds.
 */
#include "conffile/conf_file_scope_backup.h"

namespace wdrcommonlib {
namespace conffile {

// The language constructs the base before any member holder, so GetSection() already returns
// "backup" here.
CConfFileScopeBackup::CConfFileScopeBackup()
    : AConfFileScope("backup"),
      priority(GetSection(), "priority"),
      ioRateLimit(GetSection(), "ioRateLimit"),
      clusterAlign(GetSection(), "clusterAlign"),
      verboseDevEnumLogging(GetSection(), "verboseDevEnumLogging"),
      verboseRepoLimitsLogging(GetSection(), "verboseRepoLimitsLogging"),
      objectStorageImmutabilityGenerationDays(GetSection(), "objectStorageImmutabilityGenerationDays"),
      performanceTierOffloadImmutabilityBufferDays(GetSection(),
                                                   "performanceTierOffloadImmutabilityBufferDays"),
      performanceTierArchivalImmutabilityBufferDays(GetSection(),
                                                    "performanceTierArchivalImmutabilityBufferDays"),
      devObjectStorageImmutabilityPeriodMinutes(GetSection(), "devObjectStorageImmutabilityPeriodMinutes"),
      devObjectStorageImmutabilityGenerationMinutes(GetSection(),
                                                    "devObjectStorageImmutabilityGenerationMinutes"),
      devObjectStorageStandalonePointImmutabilityMinutes(
          GetSection(), "devObjectStorageStandalonePointImmutabilityMinutes"),
      devDirectBackupDailyRetentionImmutabilityInMinutesEnabled(
          GetSection(), "devDirectBackupDailyRetentionImmutabilityInMinutesEnabled"),
      devDirectBackupDailyRetentionImmutabilityInMinutesMultiplyCoefficient(
          GetSection(), "devDirectBackupDailyRetentionImmutabilityInMinutesMultiplyCoefficient"),
      devDirectBackupGfsImmutabilityInMinutesEnabled(GetSection(),
                                                     "devDirectBackupGfsImmutabilityInMinutesEnabled"),
      devDirectBackupGfsImmutabilityInMinutesMultiplyCoefficient(
          GetSection(), "devDirectBackupGfsImmutabilityInMinutesMultiplyCoefficient"),
      safeGetImmutabilityConfigForS3(GetSection(), "safeGetImmutabilityConfigForS3"),
      safeGetImmutabilityConfigForS3Compatible(GetSection(), "safeGetImmutabilityConfigForS3Compatible"),
      safeGetImmutabilityConfigForGoogleCloud(GetSection(), "safeGetImmutabilityConfigForGoogleCloud"),
      ignoreDevices(GetSection(), "ignoreDevices", ';'),
      excludedDevFsMasks(GetSection(), "excludedDevFsMasks", ';'),
      ignoreInactiveLvm(GetSection(), "ignoreInactiveLvm"),
      ignoreGraphEnumErrors(GetSection(), "ignoreGraphEnumErrors"),
      useIndexing(GetSection(), "useIndexing"),
      networkFileSystems(GetSection(), "networkFileSystems", ';'),
      filesystemsWithoutBlockDev(GetSection(), "filesystemsWithoutBlockDev", ';'),
      bootBackupType(GetSection(), "bootBackupType"),
      bootFreezeFileSystems(GetSection(), "bootFreezeFileSystems", ';'),
      ignoreEfiBootRecordsWarnings(GetSection(), "ignoreEfiBootRecordsWarnings") {}

CConfFileScopeBackup::~CConfFileScopeBackup() = default;

void CConfFileScopeBackup::RegisterParams(configparserlib::CConfigArea& area) {
  // The 0 to 19 range exists only in the description; an int holder has no bounds and no typed
  // read, so nothing here checks it.
  priority.Register(area, 10, "CPU priority for oskelagents, from 0 to 19", true);
  // 0.9f becomes the default text "0.9"; its 0.01 to 1.0 range is applied by GetIoRateLimit, not
  // by the holder's bounds.
  ioRateLimit.Register(area, 0.9f, "IO rate limit, from 0.01 to 1.0", true);
  clusterAlign.Register(area, 3, "Backup cluster alignment logarithm", true);
  verboseDevEnumLogging.Register(area, false, "Verbose logging of device enumeration", true);
  verboseRepoLimitsLogging.Register(area, false, "Verbose log of chain length prediction", false);
  // For unsigned long holders the default bounds are 0 and the type's maximum, so reads of these
  // day and minute counts never clamp; only a failed conversion warns.
  objectStorageImmutabilityGenerationDays.Register(area, 10ul,
                                                   "Object storage immutability generation in days", true);
  performanceTierOffloadImmutabilityBufferDays.Register(
      area, 3ul, "Performance tier offload immutability buffer in days", false);
  performanceTierArchivalImmutabilityBufferDays.Register(
      area, 3ul, "Performance tier archival immutability buffer in days", false);
  // Registered ahead of devObjectStorageImmutabilityPeriodMinutes, the reverse of their
  // construction order.
  devObjectStorageImmutabilityGenerationMinutes.Register(
      area, 0ul, "Object storage immutability generation period in minutes", false);
  devObjectStorageImmutabilityPeriodMinutes.Register(area, 0ul,
                                                     "Object storage immutability period in minutes", false);
  devObjectStorageStandalonePointImmutabilityMinutes.Register(
      area, 0ul, "Object storage standalone point immutability in minutes", false);
  // A bool's default bounds are false and true, so its read can never cross them and never logs a
  // clamping warning.
  devDirectBackupDailyRetentionImmutabilityInMinutesEnabled.Register(
      area, false, "If enabled days of retention will be considered as minutes multiplied on a coefficient.",
      false);
  devDirectBackupDailyRetentionImmutabilityInMinutesMultiplyCoefficient.Register(
      area, 1ul, "The coefficient for points retention.", false);
  devDirectBackupGfsImmutabilityInMinutesEnabled.Register(
      area, false, "If enabled every week of GFS will be considered as minutes multiplied on a coefficient.",
      false);
  devDirectBackupGfsImmutabilityInMinutesMultiplyCoefficient.Register(
      area, 1ul, "The coefficient for GFS weekly interval.", false);
  safeGetImmutabilityConfigForS3.Register(
      area, false, "Do not fail if S3 service has no immutability implementation", false);
  safeGetImmutabilityConfigForS3Compatible.Register(
      area, true, "Do not fail if S3 Compatible service has no immutability implementation", false);
  safeGetImmutabilityConfigForGoogleCloud.Register(
      area, false, "Do not fail if Google Cloud service has no immutability implementation", false);
  // The holder was built with ';', so the list default is joined with ';' and the parameter takes
  // the separator flag.
  ignoreDevices.Register(
      area, std::vector<std::string>(),
      "Ignored devices masks (use ; as a separator and * to substitute any number of symbols)", false);
  excludedDevFsMasks.Register(
      area, std::vector<std::string>(),
      "Excluded devFs masks (use ; as a separator and * to substitute any number of symbols)", false);
  ignoreInactiveLvm.Register(area, false, "Ignore inactive LVM logical volumes during backup", true);
  ignoreGraphEnumErrors.Register(area, false, "Ignore graph enumeration errors", false);
  useIndexing.Register(area, true, "Generate index base", false);
  // Nine names are joined into a single default text with ';'; list holders have no typed read.
  networkFileSystems.Register(
      area,
      std::vector<std::string>{"nfs", "nfs3", "nfs4", "smbfs", "cifs", "sshfs", "ftpfs", "sftpfs", "vboxsf"},
      "List of network file systems (use ; as a separator).", false);
  filesystemsWithoutBlockDev.Register(area, std::vector<std::string>{"nssvol", "zfs", "bcachefs"},
                                      "List of file systems without block devices (use ; as a separator).",
                                      false);
  // The string literal converts to std::string for the string holder; the four methods listed are
  // only description text and are not checked on read.
  bootBackupType.Register(area, "auto",
                          "Method to back up boot partition if snapshot is disabled: 'auto' (default), "
                          "'fsfreeze', 'unmount', 'nothing'",
                          false);
  bootFreezeFileSystems.Register(
      area,
      std::vector<std::string>{"btrfs", "ext2", "ext3", "ext4", "f2fs", "jfs", "nilfs2", "reiserfs", "xfs"},
      "List of file systems supported by fsfreeze (use ; as a separator).", false);
  ignoreEfiBootRecordsWarnings.Register(
      area, false, "Do not show warning message if cannot backup efi boot records", false);
}

// Example: the text "0.01" reads as 0.01f, which widens to about 0.0099999998 and so returns
// exactly 0.01. The text "0" is first raised by Get to the smallest normal float, with a warning,
// and then returns 0.01. The text "2" returns 1.0.
double CConfFileScopeBackup::GetIoRateLimit() const {
  const float limit = ioRateLimit.Get();
  // Compared as a float before widening, so 1.0f and above, including the holder's float maximum,
  // give exactly 1.0.
  if (limit >= 1.0f) return 1.0;
  const double widened = static_cast<double>(limit);
  // The lower test uses <=, so a value at or just below 0.01 after widening yields the literal
  // 0.01.
  return widened <= 0.01 ? 0.01 : widened;
}

}  // namespace conffile
}  // namespace wdrcommonlib
