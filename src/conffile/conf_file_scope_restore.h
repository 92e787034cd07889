#pragma once

#include <string>

#include "conffile/conf_file_param.h"
#include "conffile/conf_file_scope.h"
#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// Section "restore" of the agent configuration file: ports, protocol, read block size and mode used to mount
// backups for file-level restores, and how many files are accessed at once. Holders are named after their
// keys and declared in construction order.
class CConfFileScopeRestore : public AConfFileScope {
 public:
  CConfFileScopeRestore();
  ~CConfFileScopeRestore() override;

  void RegisterParams(configparserlib::CConfigArea& area) override;

  // Whether mountProtocol is exactly "tcp" or "udp" (case and blanks count).
  bool IsMountProtocolValid() const;
  // mountProtocol when valid, else its default text; an invalid text is neither reported nor corrected.
  std::string GetMountProtocol() const;
  // concurrentlyAccessedFilesCount through its bounded read, then 0 raised to 1 and above 50 cut to 50.
  unsigned int GetConcurrentlyAccessedFilesCount() const;

  CConfFileParam<unsigned long> useMountPort;
  CConfFileParam<unsigned long> useNFSPort;
  CConfFileParamBase<std::string> mountProtocol;
  CConfFileParam<unsigned int> mountReadSize;
  CConfFileParam<bool> mountRW;
  CConfFileParam<unsigned int> concurrentlyAccessedFilesCount;
};

}  // namespace conffile
}  // namespace wdrcommonlib
