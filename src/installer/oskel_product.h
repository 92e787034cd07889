#pragma once

#include <string>

namespace oskelinstaller {

// Whether `which` finds the utility: true for a non-empty path. A failed lookup logs
// "Utility [<name>] is not found." and gives false; it never throws.
bool IsUtilityAvailable(const std::string& name);

}  // namespace oskelinstaller
