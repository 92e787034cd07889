#pragma once

#include <string>

#include "text/version.h"

namespace oskelinstaller {

// The versions that the agent's tools print, read from their gathered standard output.

// The configurator's answer to "-v": the version behind one leading character ("v1.2.3.4"). A text
// that does not parse gives 0.0.0.0: the configurator has answered. Empty output is the caller's
// failure to report.
SVersion ParseConfiguratorVersion(const std::string& output);
// The answer of "modinfo -F version <name>": the output without its trailing line feeds, parsed as a
// version. Empty output throws "[<name>] module version not found" (logged as a warning first); a text
// that is not a version fails with the version parser's error.
SVersion ParseModinfoVersion(const std::string& name, const std::string& output);
// A loader's answer to "--modinfo": the first line that begins with "version", from its first digit.
// Without such a line: "Failed to find version information: <output>." (its end only, ToolOutputTail);
// a line without a version fails with the version parser's error.
SVersion ParseLoaderVersion(const std::string& output);

}  // namespace oskelinstaller
