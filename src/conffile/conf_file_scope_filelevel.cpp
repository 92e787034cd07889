/*
 * Binds the ten "filelevel" keys to their holders and registers each one with a default, a
 * description and a flag whose meaning is decided inside Register. Two unsigned int holders,
 * flushIntervalMinutes and syncFilesCreationThresholdMBytes, also take the pair 1 and 4294967295
 * (the largest 32-bit unsigned value) at construction. Their registered defaults, 5 and 100, lie
 * between those two numbers.
 */
#include "conffile/conf_file_scope_filelevel.h"

#include "text/system_root.h"

namespace wdrcommonlib {
namespace conffile {

// GetSection() is valid inside these member initializers because bases are built before members.
// The initializers run in declaration order, which this list follows.
CConfFileScopeFilelevel::CConfFileScopeFilelevel()
    : AConfFileScope("filelevel"),
      AddSpaceIfZero(GetSection(), "AddSpaceIfZero"),
      StorageDeviceSize(GetSection(), "StorageDeviceSize"),
      xattrBackup(GetSection(), "xattrBackup"),
      xattrWarnings(GetSection(), "xattrWarnings"),
      skippedFilesWarnings(GetSection(), "skippedFilesWarnings"),
      resumeBackup(GetSection(), "resumeBackup"),
      flushIntervalMinutes(GetSection(), "flushIntervalMinutes", 1u, 4294967295u),
      syncFilesCreationThresholdMBytes(GetSection(), "syncFilesCreationThresholdMBytes", 1u, 4294967295u),
      rootRecursion(GetSection(), "rootRecursion"),
      fuse3Path(GetSection(), "fuse3Path") {}

CConfFileScopeFilelevel::~CConfFileScopeFilelevel() = default;

void CConfFileScopeFilelevel::RegisterParams(configparserlib::CConfigArea& area) {
  AddSpaceIfZero.Register(
      area, 0ul, "Allocate extra N GBs in the backup file if the source filesystem size is zero", false);
  StorageDeviceSize.Register(area, 0ul, "Allocate exactly N MBs in the backup file", false);
  xattrBackup.Register(area, true, "Back up extended attributes.", true);
  // Only the description names the levels 0, 1 and 2. Nothing in this file limits the long value
  // to them, and the same holds for skippedFilesWarnings below.
  xattrWarnings.Register(
      area, 1L, "Display warnings for extended attributes backup process: 0 = Disable, 1 = Partial, 2 = Full",
      true);
  skippedFilesWarnings.Register(
      area, 1L, "Display warnings for skipped files backup process: 0 = Disable, 1 = Partial, 2 = Full",
      true);
  resumeBackup.Register(area, false, "Resume backup enabled", false);
  flushIntervalMinutes.Register(area, 5u, "Filesystem flushing interval", false);
  syncFilesCreationThresholdMBytes.Register(area, 100u, "Threshold for syncfiles creation (megabytes)",
                                            false);
  rootRecursion.Register(area, false,
                         "Enable recursive traversal of root directory and its nested mountpoints (excluding "
                         "remote FS) for file-level backup.",
                         true);
  // Unlike the literal db paths, this default goes through util::system_path before it is
  // registered.
  fuse3Path.Register(area, util::system_path("/opt/oskel/transport/libfuse3.so"),
                     "Path to fuse3 library (for file-level restores)", true);
}

}  // namespace conffile
}  // namespace wdrcommonlib
