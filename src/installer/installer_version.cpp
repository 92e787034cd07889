/*
 * Turns the build version text into an SVersion through SVersion::FromString.
 */
#include "installer/installer_version.h"

#include "buildinfo/build_info.h"

namespace oskelinstaller {

SVersion GetInstallerVersion() {
  SVersion version;
  version.FromString(GetBuildVersion());
  return version;
}

}  // namespace oskelinstaller
