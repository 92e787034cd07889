/*
 * Out-of-line members for the two installer exception classes. Each constructor hands its message
 * to the CExc base, and copying and destruction are the defaulted ones.
 */
#include "api/installer_exceptions.h"

namespace oskelinstaller {

CPackageManagerLockExc::CPackageManagerLockExc(const std::string& message) : CExc(message) {}
CPackageManagerLockExc::CPackageManagerLockExc(const CPackageManagerLockExc& other) = default;
CPackageManagerLockExc::~CPackageManagerLockExc() = default;

COskelnosnapInstalledExc::COskelnosnapInstalledExc(const std::string& message) : CExc(message) {}
COskelnosnapInstalledExc::COskelnosnapInstalledExc(const COskelnosnapInstalledExc& other) = default;
COskelnosnapInstalledExc::~COskelnosnapInstalledExc() = default;

}  // namespace oskelinstaller
