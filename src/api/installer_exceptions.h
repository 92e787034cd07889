#pragma once

#include <string>

#include "io/typed_exc.h"

// The installer's own exception classes, told apart in the exception document and rebuilt from it.
namespace oskelinstaller {

// The package manager is locked.
class CPackageManagerLockExc : public exc::CExc<CPackageManagerLockExc> {
 public:
  explicit CPackageManagerLockExc(const std::string& message);
  CPackageManagerLockExc(const CPackageManagerLockExc& other);
  ~CPackageManagerLockExc() override;
};

// A package to be installed conflicts with an installed package.
class COskelnosnapInstalledExc : public exc::CExc<COskelnosnapInstalledExc> {
 public:
  explicit COskelnosnapInstalledExc(const std::string& message);
  COskelnosnapInstalledExc(const COskelnosnapInstalledExc& other);
  ~COskelnosnapInstalledExc() override;
};

}  // namespace oskelinstaller
