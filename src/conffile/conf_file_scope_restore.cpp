/*
 * Binds the six "restore" keys to their holders and registers their defaults. It adds two getters
 * that correct values read back: the mount protocol falls back to its registered default, and the
 * concurrent file count is clamped into 1 to 50. Both getters read the holders on each call, so
 * they reflect the holders' current values.
 */
#include "conffile/conf_file_scope_restore.h"

namespace wdrcommonlib {
namespace conffile {

CConfFileScopeRestore::CConfFileScopeRestore()
    : AConfFileScope("restore"),
      useMountPort(GetSection(), "useMountPort"),
      useNFSPort(GetSection(), "useNFSPort"),
      mountProtocol(GetSection(), "mountProtocol"),
      mountReadSize(GetSection(), "mountReadSize"),
      mountRW(GetSection(), "mountRW"),
      concurrentlyAccessedFilesCount(GetSection(), "concurrentlyAccessedFilesCount") {}

CConfFileScopeRestore::~CConfFileScopeRestore() = default;

void CConfFileScopeRestore::RegisterParams(configparserlib::CConfigArea& area) {
  useMountPort.Register(area, 0ul, "FLR mount port", true);
  useNFSPort.Register(area, 0ul, "FLR NFS port", true);
  mountProtocol.Register(area, "tcp",
                         "Protocol to be used to mount backups (values: tcp, udp; default - tcp)", true);
  mountReadSize.Register(area, 65536u, "Maximum block size to be used to read files from mounted backups",
                         true);
  mountRW.Register(area, false, "Mount backup in read-write mode", false);
  concurrentlyAccessedFilesCount.Register(area, 1u,
                                          "Concurrently accessed files count. Allowed values 1 - 50.", true);
}

bool CConfFileScopeRestore::IsMountProtocolValid() const {
  // Reads once into a local copy, so both comparisons test the same text.
  const std::string protocol = mountProtocol.Get();
  return protocol == "tcp" || protocol == "udp";
}

std::string CConfFileScopeRestore::GetMountProtocol() const {
  // With "udp" the read text is returned. With "TCP" or " tcp" the registered default, "tcp", is
  // returned instead.
  return IsMountProtocolValid() ? mountProtocol.Get()
                                : std::string(mountProtocol.GetParam()->GetDefaultValue());
}

unsigned int CConfFileScopeRestore::GetConcurrentlyAccessedFilesCount() const {
  const unsigned int count = concurrentlyAccessedFilesCount.Get();
  // Examples: 51 gives 50, 0 gives 1, and 8 stays 8. The registered default, 1, already lies in
  // the range.
  if (count > 50) return 50;
  return count == 0 ? 1 : count;
}

}  // namespace conffile
}  // namespace wdrcommonlib
