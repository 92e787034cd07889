#include "api/run_program.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>

#include "api/exception_xml.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "posix/child_process.h"
#include "posix/child_process_params.h"
#include "text/split_join.h"

namespace oskel_agent_api_lib {

std::string RunProgram(const std::string& path, const std::vector<std::string>& args) {
  try {
    const posix::SChildProcessParams params(args, logging::default_section());
    posix::CChildProcess child(path, params);
    // Nothing is ever written to the child: closing its input at once keeps a program that reads it
    // from waiting for ever.
    child.CloseStdIn();
    const auto output = boost::make_shared<std::string>();
    const auto errors = boost::make_shared<std::string>();
    child.StartOutputReaders(output, errors);
    const std::int32_t status = child.Wait();
    if (status == 0) return *output;

    // The installer prints the error document of a failed command on its standard output.
    const boost::shared_ptr<exc::exc_base_t> reported =
        oskelinstaller::api::TryDeserializeXmlException(*output);
    if (reported) reported->throw_copy();
    throw exc::runtime_exc_t("Failed to execute %1 with args %2, exit code %3, output: %4", path,
                             util::join_list(args, true), status, *output);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to execute %1", path, e);
  }
}

std::string RunSelf(const std::vector<std::string>& args) {
  try {
    return RunProgram(posix::CChildProcess::GetSelfExecPath(), args);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to execute self with arguments %1", util::join(args, ","), e);
  }
}

}  // namespace oskel_agent_api_lib
