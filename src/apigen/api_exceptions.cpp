/*
 * Out-of-line constructors and destructors for the API exceptions. Each kind only forwards its
 * message to ApiException, which stores its own std::string copy, so what() stays valid for the
 * exception's life even after the caller's string is gone.
 */
#include "apigen/api_exceptions.h"

namespace apigen {

ApiException::ApiException(const std::string& message) : m_message(message) {}

ApiException::~ApiException() = default;

const char* ApiException::what() const noexcept { return m_message.c_str(); }

}  // namespace apigen

namespace oskel_agent_api_lib {

CGenericException::CGenericException(const std::string& message) : ApiException(message) {}
CGenericException::~CGenericException() = default;

CPackageManagerIsLocked::CPackageManagerIsLocked(const std::string& message) : ApiException(message) {}
CPackageManagerIsLocked::~CPackageManagerIsLocked() = default;

COskelnosnapInstalled::COskelnosnapInstalled(const std::string& message) : ApiException(message) {}
COskelnosnapInstalled::~COskelnosnapInstalled() = default;

}  // namespace oskel_agent_api_lib
