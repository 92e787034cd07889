/*
 * Implements the installer entry point. Each query method runs the installer program through
 * RunSelf with one command and decodes the printed reply with the matching reader. The getters
 * build a fresh helper object on every call and cache none. Failures of program runs and of
 * service lookup are rethrown with a trace naming the operation.
 */
#include "api/oskel_installer.h"

#include <exception>

#include "api/agent_deployer.h"
#include "api/installer_replies.h"
#include "api/package_manager.h"
#include "api/run_program.h"
#include "api/service.h"
#include "exc/rethrow.h"

COskelInstaller::~COskelInstaller() = default;

oskel_agent_api_lib::SSystemInfo COskelInstaller::GetSystemInfo() {
  try {
    // Requests output in the PNM format and hands the printed reply to ReadSystemInfo.
    return oskel_agent_api_lib::replies::ReadSystemInfo(
        oskel_agent_api_lib::RunSelf({"system-info", "--format", "PNM"}));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get system information", e);
  }
}

bool COskelInstaller::IsSystemSupported() {
  try {
    return oskel_agent_api_lib::replies::ReadSystemSupport(
        oskel_agent_api_lib::RunSelf({"--check-system-support"}));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to check if system is supported", e);
  }
}

SVersion COskelInstaller::GetToolVersion() {
  try {
    return oskel_agent_api_lib::replies::ReadVersion(oskel_agent_api_lib::RunSelf({"--version"}));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get tool version", e);
  }
}

std::shared_ptr<oskel_agent_api_lib::IPackageManager> COskelInstaller::GetPackageManager() {
  // A new package manager per call; it has no fields, so the returned objects share nothing.
  return std::make_shared<CPackageManager>();
}

std::shared_ptr<oskel_agent_api_lib::IService> COskelInstaller::GetService(const std::string& name) {
  try {
    // CService's constructor already queries the service's status, so an unknown name fails here
    // rather than on first use.
    return std::make_shared<CService>(name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to find service %1", name, e);
  }
}

std::shared_ptr<oskel_agent_api_lib::IService> COskelInstaller::GetOskelService() {
  try {
    return std::make_shared<CService>("oskelservice");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get oskelservice", e);
  }
}

std::shared_ptr<oskel_agent_api_lib::IAgentDeployer> COskelInstaller::GetAgentDeployer() {
  // There is no try block, so a failure while building the deployer propagates without an added
  // trace.
  return std::make_shared<CAgentDeployer>();
}
