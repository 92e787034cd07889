#pragma once

#include <memory>
#include <string>

#include "posixsysteminfolib/distribution_info.h"
#include "posixsysteminfolib/os_type.h"
#include "text/version.h"

namespace posixsysteminfolib {
namespace system {

// The release files of the Linux detection, for its callers, which pass the path themselves.
inline constexpr char kOsReleasePath[] = "/etc/os-release";
inline constexpr char kSystemReleasePath[] = "/etc/system-release";
inline constexpr char kCentosReleasePath[] = "/etc/centos-release";
inline constexpr char kOracleReleasePath[] = "/etc/oracle-release";

// Identifies the running operating system. On Solaris, the only system the program runs on, it asks
// uname; the Linux detections read release files and have no caller in this program.
class CDistributionDetector {
 public:
  // The process-wide record, detected on the first call. A failed detection leaves nothing cached,
  // so the next call detects again; a successful one is never refreshed. Not guarded by a lock: the
  // first call must not run on two threads at once.
  static std::shared_ptr<SDistributionInfo> GetDistributionInfo();

  static std::shared_ptr<SDistributionInfo> DetectSolaris();
  // `uname -r`; when that is not exactly "5.10", the first parts of `uname -v`. An answer longer than
  // kToolAnswerBytes on either stream fails.
  static SVersion GetSolarisVersion();

  static std::shared_ptr<SDistributionInfo> DetectFromOsRelease(const std::string& path);
  // With `osType` Unknown the type comes from the file's identifier.
  static std::shared_ptr<SDistributionInfo> DetectFromSystemRelease(const std::string& path, EOsType osType);

  // Lenient: up to four "."-separated parts, each the leading number of its piece (0 without one)
  // cut to 16 bits; later pieces are ignored. Only a text without any piece fails.
  static SVersion ParseVersion(const std::string& text);
};

}  // namespace system
}  // namespace posixsysteminfolib
