#pragma once

#include <string>
#include <vector>

// The package and kernel-module names of the agent's package family. "oskel", "dodezorod" and
// "kerncap" each exist twice: one constant per use, so that a change of one use leaves the other.
namespace oskelinstaller {

// The agent package, as the kernel-module update rules compare it.
extern const std::string kOskelPackageName;
// The agent package without snapshot module, as the conflict check compares it.
extern const std::string kOskelNosnapPackageName;

// Kernel-module names that the driver query reads.
extern const std::string kDodezorodModuleName;
extern const std::string kKerncapModuleName;
extern const std::string kOskelkerncapModuleName;

// The oskelsnap module group.
extern const std::string kDodezorodPackageName;
extern const std::string kKmodOskelsnapPackageName;
extern const std::string kDodezorodKmpDefaultPackageName;
extern const std::string kDodezorodKmpXenPackageName;
extern const std::string kDodezorodKmpPreemptPackageName;
extern const std::string kDodezorodKmpTracePackageName;
extern const std::string kDodezorodKmpPaePackageName;
// The kerncap module group.
extern const std::string kKerncapPackageName;
extern const std::string kKmodKerncapPackageName;
extern const std::string kKerncapKmpDefaultPackageName;
extern const std::string kKerncapKmpPreemptPackageName;
// The kernel-module patch packages.
extern const std::string kKmodOskelsnapPatchPackageName;
extern const std::string kKmodKerncapPatchPackageName;

// "kmod-oskelsnap-patch", "kmod-kerncap-patch".
extern const std::vector<std::string> kKmodPatchPackageNames;
// "dodezorod" first, then the other oskelsnap module packages.
extern const std::vector<std::string> kOskelsnapModulePackageNames;
// "kerncap" first, then the other kerncap module packages.
extern const std::vector<std::string> kKerncapModulePackageNames;

}  // namespace oskelinstaller
