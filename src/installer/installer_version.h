#pragma once

#include "text/version.h"

namespace oskelinstaller {

// The build version ("13.0.2.29") as a four-part version, for the version command.
SVersion GetInstallerVersion();

}  // namespace oskelinstaller
