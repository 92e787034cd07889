/*
 * Drives svcadm through child processes. RunCommand starts a program with its standard input
 * closed and bounded output readers, waits for it, and then throws if a stream ran too long or,
 * when asked, if the exit code is non-zero. CSunServiceManager keeps only the svcadm path. It maps
 * Start to "svcadm enable <name>" and Stop to "svcadm disable <name>", and it drops the command's
 * output. Its other operations throw exc::CNotImplExc naming kClassName and the operation, wrapped
 * with a message that names the service.
 */
#include "servicemgrlib/sun_service_manager.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <utility>

#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "posix/child_output_text.h"
#include "posix/child_process.h"
#include "posix/child_process_params.h"
#include "posixsysteminfolib/system_info.h"
#include "text/format_text.h"
#include "text/split_join.h"

namespace servicemgrlib {

namespace {

const char kClassName[] = "CSunServiceManager";

}  // namespace

SCommandResult RunCommand(const std::string& path, const std::vector<std::string>& args,
                          bool throwOnFailure) {
  // The joined text serves only the messages; for path /usr/sbin/svcadm and args {"enable", "x"}
  // it is "/usr/sbin/svcadm enable x".
  const std::string command = util::format_text("%1 %2", path, util::join(args, " "));
  try {
    posix::SChildProcessParams params(args, logging::default_section());
    // The child does not inherit this process's other descriptors, and each output stream is kept
    // to at most kToolAnswerBytes.
    params.SetCloseOtherDescriptors(true).SetOutputBound(posixsysteminfolib::kToolAnswerBytes);
    posix::CChildProcess child(path, params);
    // Nothing is ever written to the child; it must see end of file rather than wait for input.
    child.CloseStdIn();
    const boost::shared_ptr<std::string> outText = boost::make_shared<std::string>();
    const boost::shared_ptr<std::string> errText = boost::make_shared<std::string>();
    // The readers are started before Wait so that output is collected while the child runs rather
    // than after it has ended.
    child.StartOutputReaders(outText, errText);
    SCommandResult result;
    result.exitCode = child.Wait();
    // Also without throwOnFailure, and before the exit code: an empty text must not pass for what the
    // command printed, and what it said of its failure may be the text that was not read.
    if (child.StdOutPassedBound() || child.StdErrPassedBound()) {
      throw exc::runtime_exc_t(
          posix::PassedBoundText(child.StdOutPassedBound() ? "standard output" : "standard error", command,
                                 posixsysteminfolib::kToolAnswerBytes));
    }
    if (result.exitCode != 0 && throwOnFailure) {
      throw exc::runtime_exc_t("Failed to run command [%1], error code [%2], error [%3].", command,
                               result.exitCode, *errText);
    }
    // The texts are moved out only after both checks have passed, so a failed run returns nothing
    // partial.
    result.out = std::move(*outText);
    result.err = std::move(*errText);
    return result;
  } catch (const std::exception& e) {
    // Wraps everything thrown above, including this function's own exceptions, with the command
    // text.
    exc::rethrow_with_trace_fmt1("Failed to run command [%1]", command, e);
  }
}

// The path is stored as given and is not checked until the first command runs it.
CSunServiceManager::CSunServiceManager(const std::string& svcadmPath) : m_svcadmPath(svcadmPath) {}

const std::string& CSunServiceManager::GetSvcadmPath() const { return m_svcadmPath; }

// Start uses svcadm's enable subcommand; the output is dropped, and a non-zero exit code throws
// with svcadm's standard error in the message.
void CSunServiceManager::Start(const std::string& serviceName) {
  try {
    RunCommand(m_svcadmPath, {"enable", serviceName}, true);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to start service [%1]", serviceName, e);
  }
}

// Stop mirrors Start with svcadm's disable subcommand.
void CSunServiceManager::Stop(const std::string& serviceName) {
  try {
    RunCommand(m_svcadmPath, {"disable", serviceName}, true);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to stop service [%1]", serviceName, e);
  }
}

void CSunServiceManager::Enable(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "Enable");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to enable service [%1]", serviceName, e);
  }
}

void CSunServiceManager::Disable(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "Disable");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to disable service [%1]", serviceName, e);
  }
}

void CSunServiceManager::Restart(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "Restart");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to restart service [%1]", serviceName, e);
  }
}

void CSunServiceManager::Reload(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "Reload");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to reload service [%1]", serviceName, e);
  }
}

bool CSunServiceManager::IsRunning(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "IsRunning");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to check if service [%1] running", serviceName, e);
  }
}

EServiceStatus CSunServiceManager::GetStatus(const std::string& serviceName) {
  try {
    throw exc::CNotImplExc(kClassName, "GetStatus");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to get service [%1] status", serviceName, e);
  }
}

std::vector<std::string> CSunServiceManager::ListServices() {
  try {
    throw exc::CNotImplExc(kClassName, "ListServices");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to list services", e);
  }
}

}  // namespace servicemgrlib
