/*
 * Checks the text for each enumerator value 0 to 5. It also checks that a value above that range
 * or a negative one throws an exception whose message and trace line both name the number.
 */
#include "api/linux_qd_package_deployer_type.h"

#include <gtest/gtest.h>

#include "support/what_of.h"

namespace {

TEST(LinuxQdPackageDeployerType, EveryKnownValueHasItsTextAndOthersFail) {
  const char* const texts[] = {"Unsupported", "Yum", "Apt", "Zypper", "Dnf", "Impersonal"};
  // texts is indexed by the enumerator's integer value, so its order must follow the
  // enumeration's.
  for (int value = 0; value < 6; ++value) {
    EXPECT_EQ(ELinuxQdPackageDeployerTypeToString(static_cast<ELinuxQdPackageDeployerType>(value)),
              texts[value]);
  }
  EXPECT_EQ(what_of([] { ELinuxQdPackageDeployerTypeToString(static_cast<ELinuxQdPackageDeployerType>(6)); }),
            "Unknown package manager type: 6\n"
            "--tr:ELinuxQdPackageDeployerType: Failed to convert package manager type [6] to string.");
  EXPECT_EQ(
      what_of([] { ELinuxQdPackageDeployerTypeToString(static_cast<ELinuxQdPackageDeployerType>(-1)); }),
      "Unknown package manager type: -1\n"
      "--tr:ELinuxQdPackageDeployerType: Failed to convert package manager type [-1] to string.");
}

}  // namespace
