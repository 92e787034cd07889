#pragma once

#include <string>
#include <vector>

#include "fs/directory_walk.h"
#include "text/guid.h"

// The pieces shell-completion value resolvers are made of (bind the leading arguments and install
// the result with AArgument::SetValueResolver). Each returns the candidates for the text being typed,
// in the order of its source.
namespace cliargslib {
namespace ArgValueResolveHelper {

// The values that start with the typed text, ignoring case; all of them for an empty text.
std::vector<std::string> ResolveString(const std::vector<std::string>& values, const std::string& typed);
// The values not yet typed in full in a comma-separated list.
std::vector<std::string> ResolveStringEnum(const std::vector<std::string>& values, const std::string& typed);
// The braced texts of the GUIDs that start with the typed text ("{" is put in front when missing).
std::vector<std::string> ResolveUuid(const std::vector<GUID>& values, const std::string& typed);

// The folder to list for a typed path (the typed path itself when it exists, else its parent) and
// the typed folder part. False when that folder leads above the working folder or is no directory.
bool GetTargetDirPath(const std::string& workingDir, const std::string& typed, std::string& dirPath,
                      std::string& typedDir);
// The typed folder part followed by each item's name, "/" after directories, filtered by the typed
// text.
std::vector<std::string> GetResolvedPaths(const std::vector<CFsItemInfo>& items, const std::string& typedDir,
                                          const std::string& typed);

// Folders that complete the typed path below the working folder (the current one when not given).
std::vector<std::string> ResolveDirPath(const std::string& workingDir, const std::string& typed);
std::vector<std::string> ResolveDirPath(const std::string& typed);
// Files (only those with the extension when it is not empty), then folders, that complete the typed
// path below the working folder (the current one when not given).
std::vector<std::string> ResolveFilePath(const std::string& workingDir, const std::string& extension,
                                         const std::string& typed);
std::vector<std::string> ResolveFilePath(const std::string& extension, const std::string& typed);
std::vector<std::string> ResolveFilePath(const std::string& typed);

}  // namespace ArgValueResolveHelper
}  // namespace cliargslib
