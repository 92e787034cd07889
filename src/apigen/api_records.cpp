/*
 * Field-by-field equality for the API records. Two records are equal only when every field
 * compares equal under its own type's operator==. Strings compare exactly, letter case included,
 * and vectors compare by length and then entry by entry in order. Nested SVersion and
 * SNetworkInterface values use their own comparisons.
 */
#include "apigen/api_records.h"

namespace oskel_agent_api_lib {

bool SDriverVersion::operator==(const SDriverVersion& other) const {
  return driverVersion == other.driverVersion && patchPackageNumber == other.patchPackageNumber;
}

bool SProtocolVersion::operator==(const SProtocolVersion& other) const {
  return protocolVersion == other.protocolVersion;
}

// VersionRaw is compared as text, so "1.0" and "1.00" make two packages unequal.
bool SPackageInfo::operator==(const SPackageInfo& other) const {
  return Name == other.Name && Description == other.Description && VersionRaw == other.VersionRaw &&
         Release == other.Release;
}

// PackageForInstall compares in order, so {"a","b"} and {"b","a"} are not equal.
bool SInstallInfo::operator==(const SInstallInfo& other) const {
  return PackagesVersion == other.PackagesVersion && PackageForInstall == other.PackageForInstall &&
         IsKmodDriver == other.IsKmodDriver && IsInstallationSupported == other.IsInstallationSupported &&
         PatchesPackageMask == other.PatchesPackageMask;
}

bool SNetworkInterface::operator==(const SNetworkInterface& other) const {
  return Name == other.Name && Status == other.Status && MacAddress == other.MacAddress &&
         IpAddresses == other.IpAddresses;
}

bool SSystemInfo::operator==(const SSystemInfo& other) const {
  // NetworkInterfaces goes through SNetworkInterface's operator== for each entry, so interfaces
  // listed in another order make the systems unequal.
  return SystemUID == other.SystemUID && BiosUID == other.BiosUID && OsName == other.OsName &&
         OsId == other.OsId && OsVersion == other.OsVersion && OsCodeName == other.OsCodeName &&
         OsKernelVersion == other.OsKernelVersion && OsKernelType == other.OsKernelType &&
         OsType == other.OsType && OsHardwarePlatform == other.OsHardwarePlatform &&
         HostName == other.HostName && NetworkInterfaces == other.NetworkInterfaces && FQDN == other.FQDN;
}

}  // namespace oskel_agent_api_lib
