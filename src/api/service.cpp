/*
 * Wraps one named system service over a service manager, either the system's from
 * CreateServiceManager or one passed in. The manager is held through a shared_ptr for the object's
 * whole life. Each method forwards to it by name and rethrows failures with a trace naming the
 * service.
 */
#include "api/service.h"

#include <cstdint>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "servicemgrlib/service_manager.h"

CService::CService(const std::string& name) : CService(name, servicemgrlib::CreateServiceManager()) {}

CService::CService(const std::string& name, const std::shared_ptr<servicemgrlib::IServiceManager>& manager)
    : m_name(name), m_manager(manager) {
  try {
    // The status is discarded; the call only proves that the manager knows the name before the
    // object can be used.
    m_manager->GetStatus(m_name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Service [%1] not found in the system", m_name, e);
  }
}

CService::~CService() = default;

std::string CService::GetName() { return m_name; }

oskel_agent_api_lib::EServiceStatus CService::GetStatus() {
  try {
    const std::int32_t status = static_cast<std::int32_t>(m_manager->GetStatus(m_name));
    // The values 0 to 4 are exactly the EServiceStatus values, so the cast below always yields a
    // named enumerator.
    if (status < 0 || status > 4)
      throw exc::runtime_exc_t("Cannot convert system service status [%1]", status);
    return static_cast<oskel_agent_api_lib::EServiceStatus>(status);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to get service [%1] status", m_name, e);
  }
}

void CService::Start() {
  try {
    m_manager->Start(m_name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to start service [%1]", m_name, e);
  }
}

void CService::Stop() {
  try {
    m_manager->Stop(m_name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to stop service [%1]", m_name, e);
  }
}
