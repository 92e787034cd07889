/*
 * Defines the kind names declared in the header. As namespace-scope std::string objects, they are
 * constructed during static initialisation.
 */
#include "api/exception_kinds.h"

namespace oskelinstaller {
namespace api {

const std::string kExceptionType = "Exception";
const std::string kPackageManagerLockExcType = "CPackageManagerLockExc";
const std::string kOskelnosnapInstalledExcType = "COskelnosnapInstalledExc";
const std::string kGenericExcType = "GenericExc";

}  // namespace api
}  // namespace oskelinstaller
