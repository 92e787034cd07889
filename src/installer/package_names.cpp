/*
 * Defines the name strings and the three name lists that the installer compares packages against.
 * Each list holds copies of the strings. The copies are made during static initialisation, in
 * definition order within this file.
 */
#include "installer/package_names.h"

namespace oskelinstaller {

// The groups below are built from the names during the same static initialisation, so the names are
// defined first in this one file.
const std::string kOskelPackageName = "oskel";
const std::string kOskelNosnapPackageName = "oskel-nosnap";

// These are matched against kernel-module names. They are kept apart from the package constants
// below, even where the text is the same.
const std::string kDodezorodModuleName = "dodezorod";
const std::string kKerncapModuleName = "kerncap";
const std::string kOskelkerncapModuleName = "oskelkerncap";

// The oskelsnap group's package names. "dodezorod" here is a separate constant from
// kDodezorodModuleName, though the text is equal.
const std::string kDodezorodPackageName = "dodezorod";
const std::string kKmodOskelsnapPackageName = "kmod-oskelsnap";
const std::string kDodezorodKmpDefaultPackageName = "dodezorod-kmp-default";
const std::string kDodezorodKmpXenPackageName = "dodezorod-kmp-xen";
const std::string kDodezorodKmpPreemptPackageName = "dodezorod-kmp-preempt";
const std::string kDodezorodKmpTracePackageName = "dodezorod-kmp-trace";
const std::string kDodezorodKmpPaePackageName = "dodezorod-kmp-pae";
const std::string kKerncapPackageName = "kerncap";
const std::string kKmodKerncapPackageName = "kmod-kerncap";
const std::string kKerncapKmpDefaultPackageName = "kerncap-kmp-default";
const std::string kKerncapKmpPreemptPackageName = "kerncap-kmp-preempt";
const std::string kKmodOskelsnapPatchPackageName = "kmod-oskelsnap-patch";
const std::string kKmodKerncapPatchPackageName = "kmod-kerncap-patch";

// Code in other files that runs during static initialisation cannot count on these lists, or the
// names, being built yet, because C++ leaves the order between files unspecified.
const std::vector<std::string> kKmodPatchPackageNames = {kKmodOskelsnapPatchPackageName,
                                                         kKmodKerncapPatchPackageName};
const std::vector<std::string> kOskelsnapModulePackageNames = {
    kDodezorodPackageName,       kKmodOskelsnapPackageName,       kDodezorodKmpDefaultPackageName,
    kDodezorodKmpXenPackageName, kDodezorodKmpPreemptPackageName, kDodezorodKmpTracePackageName,
    kDodezorodKmpPaePackageName};
const std::vector<std::string> kKerncapModulePackageNames = {kKerncapPackageName, kKmodKerncapPackageName,
                                                             kKerncapKmpDefaultPackageName,
                                                             kKerncapKmpPreemptPackageName};

}  // namespace oskelinstaller
