/*
 * Maps each enumerator to its name. The switch has no default, so a value outside the enumerators,
 * such as one cast from a raw integer, falls through to the throw. The catch then adds the type
 * name and the numeric value.
 */
#include "api/linux_qd_package_deployer_type.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

std::string ELinuxQdPackageDeployerTypeToString(ELinuxQdPackageDeployerType type) {
  // Taken before the try so both messages can print it. Casting 9 to the enum throws "Unknown
  // package manager type: 9", which is then wrapped as "ELinuxQdPackageDeployerType: Failed to
  // convert package manager type [9] to string."
  const std::int32_t value = static_cast<std::int32_t>(type);
  try {
    switch (type) {
      case ELinuxQdPackageDeployerType::Unsupported:
        return "Unsupported";
      case ELinuxQdPackageDeployerType::Yum:
        return "Yum";
      case ELinuxQdPackageDeployerType::Apt:
        return "Apt";
      case ELinuxQdPackageDeployerType::Zypper:
        return "Zypper";
      case ELinuxQdPackageDeployerType::Dnf:
        return "Dnf";
      case ELinuxQdPackageDeployerType::Impersonal:
        return "Impersonal";
    }
    throw exc::runtime_exc_t("Unknown package manager type: %1", value);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert package manager type [%2] to string.",
                                 "ELinuxQdPackageDeployerType", std::to_string(value), e);
  }
}
