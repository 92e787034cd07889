#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/guid.h"
#include "text/version.h"

// The records of the installer API, as its client hands them out. apigen::Serialize and
// apigen::Deserialize (serializers.h) carry them through an apigen::IData node, each field under the
// name it has here.
namespace oskel_agent_api_lib {

// The API carries these as numbers; what each value means belongs to the agent that reads them, and no
// value is defined here.
enum class EOsType : std::int32_t {};
enum class EOsHardwarePlatform : std::int32_t {};
enum class ENetworkInterfaceStatus : std::int32_t {};

struct SDriverVersion {
  SVersion driverVersion;
  std::uint64_t patchPackageNumber = 0;

  bool operator==(const SDriverVersion& other) const;
};

struct SProtocolVersion {
  SVersion protocolVersion;

  bool operator==(const SProtocolVersion& other) const;
};

struct SPackageInfo {
  std::string Name;
  std::string Description;
  std::string VersionRaw;
  std::string Release;

  bool operator==(const SPackageInfo& other) const;
};

struct SInstallInfo {
  SVersion PackagesVersion;
  // The packages to install, in order.
  std::vector<std::string> PackageForInstall;
  bool IsKmodDriver = false;
  bool IsInstallationSupported = false;
  std::string PatchesPackageMask;

  bool operator==(const SInstallInfo& other) const;
};

struct SNetworkInterface {
  std::string Name;
  ENetworkInterfaceStatus Status{};
  std::string MacAddress;
  std::vector<std::string> IpAddresses;

  bool operator==(const SNetworkInterface& other) const;
};

struct SSystemInfo {
  GUID SystemUID;
  GUID BiosUID;
  std::string OsName;
  std::string OsId;
  SVersion OsVersion;
  std::string OsCodeName;
  // Plain text, not a version.
  std::string OsKernelVersion;
  std::string OsKernelType;
  EOsType OsType{};
  EOsHardwarePlatform OsHardwarePlatform{};
  std::string HostName;
  std::vector<SNetworkInterface> NetworkInterfaces;
  std::string FQDN;

  bool operator==(const SSystemInfo& other) const;
};

}  // namespace oskel_agent_api_lib
