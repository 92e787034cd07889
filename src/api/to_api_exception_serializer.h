#pragma once

#include <exception>
#include <memory>

#include "apigen/api_exception_serializer.h"
#include "apigen/data.h"

namespace oskelinstaller {

class CPackageManagerLockExc;
class COskelnosnapInstalledExc;

namespace api {

// Writes an installer exception into a data node as the matching API exception: the attributes "type"
// ("Exception") and "exceptionType" (the kind text), and a new last child "Exception" holding
// "ApiException" with the one-line message in "exc_msg". Attributes already there are replaced; the
// child is always added.
class CToApiExceptionSerializer : public apigen::IApiExceptionSerializer {
 public:
  ~CToApiExceptionSerializer() override;
  void Serialize(const std::exception& e, const std::shared_ptr<apigen::IData>& data) override;
};

// For one installer exception class (and the classes derived from it): writes `e` as its API
// exception and returns true, or writes nothing and returns false when `e` is of another class.
// Instantiated for CPackageManagerLockExc and COskelnosnapInstalledExc.
template <class TInstallerExc>
bool TrySerialize(const std::exception& e, apigen::IData& data);
template <>
bool TrySerialize<CPackageManagerLockExc>(const std::exception& e, apigen::IData& data);
template <>
bool TrySerialize<COskelnosnapInstalledExc>(const std::exception& e, apigen::IData& data);

}  // namespace api
}  // namespace oskelinstaller
