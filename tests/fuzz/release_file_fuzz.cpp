// The release files of the host: os-release and the one-line system-release files, and the version
// texts read from them and from the kernel release. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "posixsysteminfolib/distribution_detector.h"
#include "posixsysteminfolib/os_release_info.h"
#include "posixsysteminfolib/system_info.h"
#include "posixsysteminfolib/system_release_info.h"

using posixsysteminfolib::system::SOsReleaseInfo;
using posixsysteminfolib::system::SSystemReleaseInfo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const std::string text = input.TakeRest();
  try {
    switch (pick % 4) {
      case 0:
        SOsReleaseInfo::TryFromContent(text);
        SOsReleaseInfo::FromContent(text);
        break;
      case 1:
        SSystemReleaseInfo::TryFromContent(text);
        SSystemReleaseInfo::FromContent(text);
        break;
      case 2:
        posixsysteminfolib::system::CDistributionDetector::ParseVersion(text);
        break;
      default:
        posixsysteminfolib::ParseKernelRelease(text);
        break;
    }
  } catch (const std::exception&) {
  }
  return 0;
}
