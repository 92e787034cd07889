#pragma once

#include <string>

// The texts that name an exception's kind in the exception document and in the API exception layout.
// Built during static initialisation; read only after it.
namespace oskelinstaller {
namespace api {

extern const std::string kExceptionType;                // "Exception", the value of "type"
extern const std::string kPackageManagerLockExcType;    // "CPackageManagerLockExc"
extern const std::string kOskelnosnapInstalledExcType;  // "COskelnosnapInstalledExc"
extern const std::string kGenericExcType;               // "GenericExc", every other exception

}  // namespace api
}  // namespace oskelinstaller
