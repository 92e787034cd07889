/*
 * Implements the agent deployer by running this same program with a subcommand, through RunSelf,
 * and handing its output to the matching replies reader. Each method catches any std::exception
 * and rethrows it with a context message added by rethrow_with_trace. Driver version and installed
 * state throw a not-implemented exception. Uninstall throws unconditionally, with a message
 * telling the user to use the installer's command line.
 */
#include "api/agent_deployer.h"

#include <exception>

#include "api/installer_replies.h"
#include "api/run_program.h"
#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace {

// Passed as "--product-name" to the two subcommands that read a packages index.
const char kProductName[] = "KsrAgent";

}  // namespace

CAgentDeployer::~CAgentDeployer() = default;

SVersion CAgentDeployer::GetAgentVersion() {
  try {
    // The "agent-version" output is parsed as a version document.
    return oskel_agent_api_lib::replies::ReadVersion(oskel_agent_api_lib::RunSelf({"agent-version"}));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get agent version", e);
  }
}

oskel_agent_api_lib::SDriverVersion CAgentDeployer::GetDriverVersion() const {
  try {
    // Thrown inside the try so that the not-implemented exception receives the same context
    // wrapping as real failures.
    throw exc::CNotImplExc(
        "virtual oskel_agent_api_lib::SDriverVersion CAgentDeployer::GetDriverVersion() const");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get driver version", e);
  }
}

bool CAgentDeployer::IsProductSupportSystem(const std::string& packagesIndexFile) {
  try {
    // The packages index path is forwarded unchanged as "--packages-index-xml".
    return oskel_agent_api_lib::replies::ReadSystemSupport(
        oskel_agent_api_lib::RunSelf({"is-product-support-system", "--product-name", kProductName,
                                      "--packages-index-xml", packagesIndexFile}));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to check if system is supported", e);
  }
}

oskel_agent_api_lib::SInstallInfo CAgentDeployer::GetInstallInfo(const std::string& packagesIndexFile) {
  try {
    return oskel_agent_api_lib::replies::ReadInstallInfo(oskel_agent_api_lib::RunSelf(
        {"install-info", "--product-name", kProductName, "--packages-index-xml", packagesIndexFile}));
  } catch (const std::exception& e) {
    // The same text as GetAgentVersion's, as the API has always reported it.
    exc::rethrow_with_trace("Failed to get agent version", e);
  }
}

bool CAgentDeployer::IsProductInstalled() const {
  try {
    throw exc::CNotImplExc("virtual bool CAgentDeployer::IsProductInstalled() const");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to check if product is installed", e);
  }
}

void CAgentDeployer::Uninstall() {
  try {
    // The throw is unconditional, so the catch below always rethrows with the uninstall context.
    throw exc::runtime_exc_t("Please use oskelinstaller directly via command line to uninstall the product.");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to uninstall the product.", e);
  }
}
