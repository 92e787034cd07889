#pragma once

#include <boost/shared_ptr.hpp>

#include <exception>
#include <memory>
#include <string>

#include "apigen/xml_data.h"
#include "exc/exc_base.h"

// The exception document that a failed command prints in place of its result:
//
//   <XmlData type="Exception" exceptionType="GenericExc" message="..."/>
//
// "exceptionType" tells the installer's own exception classes from every other exception, and
// "message" is the exception's text without its trace lines.
namespace oskelinstaller {
namespace api {

std::shared_ptr<apigen::CXmlData> ExceptionToXmlData(const std::exception& e);

// Rebuilds the exception a document describes: a CPackageManagerLockExc or COskelnosnapInstalledExc
// for their kinds, a plain exc::exc_base_t for any other, each with the message as its only entry.
// Never throws: a text that is not such a document is logged as an error on the "installer" section
// and gives the empty pointer.
boost::shared_ptr<exc::exc_base_t> TryDeserializeXmlException(const std::string& text);

}  // namespace api
}  // namespace oskelinstaller
