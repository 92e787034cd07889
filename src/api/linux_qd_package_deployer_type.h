#pragma once

#include <cstdint>
#include <string>

// The package managers a deployer can drive. The SVR4 deployer of this system is Impersonal.
enum class ELinuxQdPackageDeployerType : std::int32_t {
  Unsupported = 0,
  Yum = 1,
  Apt = 2,
  Zypper = 3,
  Dnf = 4,
  Impersonal = 5,
};

// "Unsupported", "Yum", "Apt", "Zypper", "Dnf", "Impersonal"; any other value throws.
std::string ELinuxQdPackageDeployerTypeToString(ELinuxQdPackageDeployerType type);
