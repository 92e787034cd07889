// What `pkginfo -l` prints, read by the SVR4 deployer: single entries, the package name and the
// package status, the "not found" test of its errors, and the release numbers of kernel-module patch
// packages. An entry's value is one trimmed line of the listing; failures are the library's own
// exceptions.

#include <cstddef>
#include <cstdint>
#include <string>

#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "installer/deployment_utils.h"
#include "installer/sun_svr4_package_deployer.h"

namespace {

using oskelinstaller::CSunSvr4PackageDeployer;

void CheckValue(const std::string& value, const std::string& listing) {
  fuzz::Check(value.size() <= listing.size(), "an entry value longer than the listing", value);
  fuzz::Check(value.find('\n') == std::string::npos, "an entry value over several lines", value);
  if (value.empty()) return;
  for (const char end : {value.front(), value.back()}) {
    fuzz::Check(end != ' ' && end != '\t' && end != '\r', "an untrimmed entry value", value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t which = input.TakeByte() % 4;
  const std::string key = which == 0 ? input.TakeString(32) : std::string();
  const std::string listing = input.TakeRest();
  try {
    switch (which) {
      case 0:
        CheckValue(CSunSvr4PackageDeployer::GetPkgInfoEntry(key, listing), listing);
        break;
      case 1:
        CheckValue(CSunSvr4PackageDeployer::ParsePackageName(listing).PackageName, listing);
        break;
      case 2: {
        const auto parsed = CSunSvr4PackageDeployer::ParsePackageStatus(listing);
        CheckValue(parsed.status.Name, listing);
        CheckValue(parsed.status.Description, listing);
        CheckValue(parsed.status.VersionStr, listing);
        CSunSvr4PackageDeployer::IsPackageNotFoundOutput(listing);
        break;
      }
      default:
        oskelinstaller::CDeploymentUtils::ParseReleaseVersion(listing);
        break;
    }
  } catch (const exc::exc_base_t&) {
  }
  return 0;
}
