/*
 * Converts exceptions to and from the exception document. Writing tags an exception with a kind
 * found by dynamic type and stores its untraced message. Reading checks the document's shape, maps
 * a known kind back to its class, and falls back to the base exception for anything else.
 */
#include "api/exception_xml.h"

#include <boost/make_shared.hpp>

#include "api/exception_kinds.h"
#include "api/installer_exceptions.h"
#include "api/installer_section.h"
#include "exc/exc_text.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"

namespace oskelinstaller {
namespace api {

namespace {

const char kType[] = "type";
const char kExceptionTypeName[] = "exceptionType";
const char kMessage[] = "message";

// The installer classes are tested first, by dynamic_cast. Every other exception, including ones
// outside this program's hierarchy, is reported as GenericExc.
const std::string& KindOf(const std::exception& e) {
  if (dynamic_cast<const CPackageManagerLockExc*>(&e) != nullptr) return kPackageManagerLockExcType;
  if (dynamic_cast<const COskelnosnapInstalledExc*>(&e) != nullptr) return kOskelnosnapInstalledExcType;
  return kGenericExcType;
}

}  // namespace

std::shared_ptr<apigen::CXmlData> ExceptionToXmlData(const std::exception& e) {
  const std::shared_ptr<apigen::CXmlData> data = apigen::CXmlData::Create();
  data->SetAttribute(kType, kExceptionType);
  data->SetAttribute(kExceptionTypeName, KindOf(e));
  data->SetAttribute(kMessage, exc::get_message_without_trace(e));
  return data;
}

boost::shared_ptr<exc::exc_base_t> TryDeserializeXmlException(const std::string& text) {
  try {
    const std::shared_ptr<apigen::CXmlData> data = apigen::CXmlData::Parse(text);
    // All three attributes are checked before any is read, so a missing one is reported by name
    // together with the whole input text.
    for (const char* attribute : {kType, kExceptionTypeName, kMessage}) {
      if (!data->HasAttribute(attribute)) {
        throw exc::runtime_exc_t(util::format_text(
            "Unable to parse exception XML. Attribute '%1' not found in string: %2", attribute, text));
      }
    }
    // A well-formed document whose "type" is anything other than "Exception" is rejected, not read
    // as an exception.
    if (data->GetAttribute(kType) != kExceptionType) {
      throw exc::runtime_exc_t(
          util::format_text("Unable to parse exception XML. Field '%1' is not '%2'. Original error: %3",
                            kType, kExceptionType, text));
    }
    const std::string kind = data->GetAttribute(kExceptionTypeName);
    const std::string message = data->GetAttribute(kMessage);
    if (kind == kPackageManagerLockExcType) return boost::make_shared<CPackageManagerLockExc>(message);
    if (kind == kOskelnosnapInstalledExcType) return boost::make_shared<COskelnosnapInstalledExc>(message);
    // GenericExc and any unknown kind both become a plain exc_base_t, so the concrete class of a
    // generic exception is not recovered.
    return boost::make_shared<exc::exc_base_t>(message);
  } catch (const std::exception& e) {
    // Catches both parse failures and the runtime_exc_t thrown above, logging them instead of
    // propagating.
    installer_section().error_exception(e);
  } catch (...) {
    installer_section().error("TryDeserializeXmlException: Unknow exception type");
  }
  // Reached only through one of the catch blocks.
  return boost::shared_ptr<exc::exc_base_t>();
}

}  // namespace api
}  // namespace oskelinstaller
