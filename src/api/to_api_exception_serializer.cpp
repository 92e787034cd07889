/*
 * Converts an installer exception into its API counterpart. Serialize tries each known installer
 * class in turn through TrySerialize, which matches by dynamic_cast, and writes anything unmatched
 * as the generic API exception. Write produces all three kinds, so their documents differ only in
 * the kind text and the API class.
 */
#include "api/to_api_exception_serializer.h"

#include <string>

#include "api/exception_kinds.h"
#include "api/installer_exceptions.h"
#include "apigen/api_exceptions.h"
#include "apigen/serializers.h"
#include "exc/exc_text.h"

namespace oskelinstaller {
namespace api {

namespace {

const char kType[] = "type";
const char kExceptionTypeName[] = "exceptionType";
const char kExceptionChild[] = "Exception";

template <class TApiException>
void Write(const std::string& kind, const std::exception& e, apigen::IData& data) {
  // The type attribute is the same for every kind; only exceptionType and the API class differ.
  data.SetAttribute(kType, kExceptionType);
  data.SetAttribute(kExceptionTypeName, kind);
  // Only the one-line message of e is carried over; its type and trace are not written.
  apigen::Serialize(data, kExceptionChild, TApiException(exc::get_single_line_message(e)));
}

}  // namespace

template <>
bool TrySerialize<CPackageManagerLockExc>(const std::exception& e, apigen::IData& data) {
  // dynamic_cast on a pointer returns null for an unrelated class instead of throwing, and it also
  // matches derived classes.
  if (dynamic_cast<const CPackageManagerLockExc*>(&e) == nullptr) return false;
  Write<oskel_agent_api_lib::CPackageManagerIsLocked>(kPackageManagerLockExcType, e, data);
  return true;
}

template <>
bool TrySerialize<COskelnosnapInstalledExc>(const std::exception& e, apigen::IData& data) {
  if (dynamic_cast<const COskelnosnapInstalledExc*>(&e) == nullptr) return false;
  Write<oskel_agent_api_lib::COskelnosnapInstalled>(kOskelnosnapInstalledExcType, e, data);
  return true;
}

CToApiExceptionSerializer::~CToApiExceptionSerializer() = default;

void CToApiExceptionSerializer::Serialize(const std::exception& e,
                                          const std::shared_ptr<apigen::IData>& data) {
  // The first TrySerialize that matches writes and returns, so nothing is written twice.
  if (TrySerialize<CPackageManagerLockExc>(e, *data)) return;
  if (TrySerialize<COskelnosnapInstalledExc>(e, *data)) return;
  // Any other exception, plain std::exception included, falls back to the generic API exception.
  Write<oskel_agent_api_lib::CGenericException>(kGenericExcType, e, *data);
}

}  // namespace api
}  // namespace oskelinstaller
