// What `pkginfo -l` prints, read by the SVR4 deployer: single entries, the package name and the
// package status, the "not found" test of its errors, the installed instances of a package, the
// release numbers of kernel-module patch packages, and what `pkgparam` prints for one parameter. An
// entry's value is one trimmed line of the listing; a listing of several packages gives one package
// per PKGINST entry, the first as a single read gives it, and of these only instances of the package
// asked for; failures are the library's own exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "installer/deployment_utils.h"
#include "installer/sun_svr4_package_deployer.h"
#include "text/split_join.h"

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

void CheckValues(const SLinuxQdPackageTargetStatus& status, const std::string& listing) {
  CheckValue(status.Name, listing);
  CheckValue(status.Description, listing);
  CheckValue(status.VersionStr, listing);
}

// The lines that begin a package's part of a listing.
size_t PackageEntries(const std::string& listing) {
  size_t names = 0;
  std::vector<std::string> lines;
  util::split(listing, '\n', lines, true);
  for (const std::string& line : lines) {
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 8, "PKGINST:") == 0) ++names;
  }
  return names;
}

// Every package of a listing of several: one per PKGINST entry, the first as the listing's first.
void CheckStatuses(const std::string& listing) {
  std::vector<oskelinstaller::SPkgInfoListing> statuses;
  try {
    statuses = CSunSvr4PackageDeployer::ParsePackageStatuses(listing);
  } catch (const exc::exc_base_t&) {
    return;
  }
  fuzz::Check(statuses.size() == PackageEntries(listing), "not one package per PKGINST entry", listing);
  for (const auto& parsed : statuses) CheckValues(parsed.status, listing);
  const SLinuxQdPackageTargetStatus first = CSunSvr4PackageDeployer::ParsePackageStatus(listing).status;
  fuzz::Check(first.Name == statuses.front().status.Name &&
                  first.Description == statuses.front().status.Description &&
                  first.VersionStr == statuses.front().status.VersionStr,
              "the first of several packages differs from the listing's first", listing);
}

// The installed instances of `name`: each one named `name` or `name.<digits>`, one at most per
// PKGINST entry.
void CheckInstances(const std::string& name, const std::string& listing) {
  const std::vector<SLinuxQdPackageTargetStatus> instances =
      CSunSvr4PackageDeployer::ParseInstalledInstances(name, listing);
  fuzz::Check(instances.size() <= PackageEntries(listing), "more instances than PKGINST entries", listing);
  for (const SLinuxQdPackageTargetStatus& instance : instances) {
    CheckValues(instance, listing);
    const std::string& inst = instance.Name;
    const bool numbered = inst.size() > name.size() + 1 && inst.compare(0, name.size(), name) == 0 &&
                          inst[name.size()] == '.' &&
                          inst.find_first_not_of("0123456789", name.size() + 1) == std::string::npos;
    fuzz::Check(inst == name || numbered, "an instance of another package", inst);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t which = input.TakeByte() % 6;
  const std::string key = which == 0 || which == 4 ? input.TakeString(32) : std::string();
  const std::string listing = input.TakeRest();
  try {
    switch (which) {
      case 0:
        CheckValue(CSunSvr4PackageDeployer::GetPkgInfoEntry(key, listing), listing);
        break;
      case 1:
        CheckValue(CSunSvr4PackageDeployer::ParsePackageName(listing).PackageName, listing);
        break;
      case 2:
        CSunSvr4PackageDeployer::IsPackageNotFoundOutput(listing);
        CheckStatuses(listing);
        CheckValues(CSunSvr4PackageDeployer::ParsePackageStatus(listing).status, listing);
        break;
      case 3:
        oskelinstaller::CDeploymentUtils::ParseReleaseVersion(listing);
        break;
      case 4:
        CheckInstances(key, listing);
        break;
      default: {
        const std::string value = CSunSvr4PackageDeployer::ParsePackageParameter("PKG", listing);
        fuzz::Check(value == listing && !value.empty() && value.find('\n') == std::string::npos,
                    "a parameter value other than the one line printed", value);
        break;
      }
    }
  } catch (const exc::exc_base_t&) {
  }
  return 0;
}
