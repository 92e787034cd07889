/*
 * Produces shell-completion candidates. Text candidates are filtered by a prefix that ignores
 * case, and GUIDs are first turned into braced text. For paths, GetTargetDirPath chooses the
 * folder to list, and GetResolvedPaths puts the typed folder part in front of each entry and then
 * filters the results. Each function rethrows failures with the class name and the typed text
 * added.
 */
#include "cliargslib/arg_value_resolve_helper.h"

#include <exception>

#include "exc/rethrow.h"
#include "fs/path_utils.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace cliargslib {
namespace ArgValueResolveHelper {

namespace {

const char kClassName[] = "ArgValueResolveHelper";

// Builds each CFsItemInfo from one directory entry, keeping their order.
std::vector<CFsItemInfo> AsItems(const std::vector<CFsDirectoryEntry>& entries) {
  return std::vector<CFsItemInfo>(entries.begin(), entries.end());
}

}  // namespace

std::vector<std::string> ResolveString(const std::vector<std::string>& values, const std::string& typed) {
  try {
    // An empty text returns a copy of every value.
    if (typed.empty()) return values;
    const std::string lowered = util::to_lower(typed);
    std::vector<std::string> kept;
    for (const std::string& value : values) {
      // Kept values keep their own case. Example: typed "Ab" keeps "abc" and "ABD" but drops "a"
      // and "xab".
      if (value.size() >= lowered.size() && util::to_lower(value).compare(0, lowered.size(), lowered) == 0) {
        kept.push_back(value);
      }
    }
    return kept;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to resolve string [%2].", kClassName, typed, e);
  }
}

std::vector<std::string> ResolveStringEnum(const std::vector<std::string>& values, const std::string& typed) {
  try {
    if (typed.empty()) return values;
    std::vector<std::string> pieces;
    // Example: values {"red", "green", "blue"} and typed "red, gr" give pieces "red" and "gr"
    // after trimming. "red" is dropped because it was typed in full, and "green" and "blue" are
    // kept. Matching is exact and case-sensitive, unlike ResolveString, and the unfinished last
    // piece does not narrow the list.
    util::split(typed, ',', pieces, true);
    for (std::string& piece : pieces) piece = util::trim(piece, " \t");
    std::vector<std::string> left;
    for (const std::string& value : values) {
      bool typedInFull = false;
      for (const std::string& piece : pieces) typedInFull = typedInFull || piece == value;
      if (!typedInFull) left.push_back(value);
    }
    return left;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to resolve string enum [%2].", kClassName, typed, e);
  }
}

std::vector<std::string> ResolveUuid(const std::vector<GUID>& values, const std::string& typed) {
  try {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const GUID& value : values) texts.push_back(util::guid_to_braced_string(value));
    if (typed.empty()) return texts;
    // A brace is added when the text lacks one, so a text that starts with the hex digits still
    // matches the braced forms; case is ignored through ResolveString.
    return ResolveString(texts, typed.front() == '{' ? typed : "{" + typed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to resolve UUID [%2].", kClassName, typed, e);
  }
}

bool GetTargetDirPath(const std::string& workingDir, const std::string& typed, std::string& dirPath,
                      std::string& typedDir) {
  try {
    // When the typed path does not exist, the combined path and the typed text are both cut back
    // to their parents. The folder above the unfinished name is then listed, and that parent
    // becomes the typed folder part.
    dirPath = CPathUtils::Combine(workingDir, typed);
    typedDir = typed;
    if (!CPathUtils::Exists(dirPath)) {
      dirPath = CPathUtils::GetParentPath(dirPath, true);
      typedDir = CPathUtils::GetParentPath(typed, true);
    }
    if (workingDir.size() > dirPath.size()) return false;  // the typed path leads above the working folder
    // Existence is checked again because the parent may be missing too.
    return CPathUtils::Exists(dirPath) && CPathUtils::IsDirectory(dirPath);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3(
        "%1: Failed to get target dir path for working dir [%2] and current value [%3].", kClassName,
        workingDir, typed, e);
  }
}

std::vector<std::string> GetResolvedPaths(const std::vector<CFsItemInfo>& items, const std::string& typedDir,
                                          const std::string& typed) {
  try {
    std::string prefix = typedDir;
    // The slash joins the folder part to the names; an empty folder part leaves the names bare.
    // Example: typedDir "docs" and directory "report" give "docs/report/".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<std::string> candidates;
    candidates.reserve(items.size());
    for (const CFsItemInfo& item : items) {
      std::string candidate = prefix + item.GetName();
      // The trailing slash on a directory lets the next completion continue inside it.
      if (item.IsDirectory() && (candidate.empty() || candidate.back() != '/')) candidate += '/';
      candidates.push_back(candidate);
    }
    // Filtered against the whole typed text. Example: "docs/re" keeps "docs/report/" and drops
    // "docs/notes".
    return ResolveString(candidates, typed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to get resolved paths for path [%2].", kClassName, typed, e);
  }
}

std::vector<std::string> ResolveDirPath(const std::string& workingDir, const std::string& typed) {
  try {
    std::string dirPath;
    std::string typedDir;
    // A folder that was refused yields no candidates, and nothing is listed.
    if (!GetTargetDirPath(workingDir, typed, dirPath, typedDir)) return std::vector<std::string>();
    const CFsItemInfo dir(dirPath, CFsItemInfo::kDirectory);
    return GetResolvedPaths(AsItems(ListSubdirectories(dir, true, false, false)), typedDir, typed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to resolve dir path [%2].", kClassName, typed, e);
  }
}

std::vector<std::string> ResolveDirPath(const std::string& typed) {
  // Uses the process's current directory as the working folder.
  return ResolveDirPath(CFsItemInfo::GetCurrentDirectory().GetPath(), typed);
}

std::vector<std::string> ResolveFilePath(const std::string& workingDir, const std::string& extension,
                                         const std::string& typed) {
  try {
    std::string dirPath;
    std::string typedDir;
    if (!GetTargetDirPath(workingDir, typed, dirPath, typedDir)) return std::vector<std::string>();
    const CFsItemInfo dir(dirPath, CFsItemInfo::kDirectory);
    std::vector<CFsItemInfo> items =
        extension.empty() ? ListFiles(dir, true) : ListFiles(dir, extension, true);
    const std::vector<CFsDirectoryEntry> folders = ListSubdirectories(dir, true, false, false);
    // Folders come after the files, so the user can still move down into a subfolder.
    items.insert(items.end(), folders.begin(), folders.end());
    return GetResolvedPaths(items, typedDir, typed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to resolve file path [%2].", kClassName, typed, e);
  }
}

std::vector<std::string> ResolveFilePath(const std::string& extension, const std::string& typed) {
  return ResolveFilePath(CFsItemInfo::GetCurrentDirectory().GetPath(), extension, typed);
}

std::vector<std::string> ResolveFilePath(const std::string& typed) {
  // No extension filter; goes through the two-argument form, so the current directory is the
  // working folder.
  return ResolveFilePath(std::string(), typed);
}

}  // namespace ArgValueResolveHelper
}  // namespace cliargslib
