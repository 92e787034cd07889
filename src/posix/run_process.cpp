#include "posix/run_process.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "exc/errno_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "posix/child_output_text.h"
#include "posix/child_process.h"
#include "posix/child_process_params.h"
#include "text/split_join.h"

namespace posix {

namespace {

const int32_t kWaitStepMs = 100;

// The collected text, moved out rather than copied, with its trailing line feeds cut.
std::string TakeWithoutTrailingLineFeeds(std::string& text) {
  text.erase(text.find_last_not_of('\n') + 1);
  return std::move(text);
}

// The command as the bound's failure names it, the way the installer's package runner names its own.
std::string CommandText(const std::string& path, const std::vector<std::string>& args) {
  return args.empty() ? path : path + " " + util::join(args, ", ");
}

}  // namespace

void RunProcess(const std::string& path, const std::vector<std::string>& args, std::string& stdErr,
                std::string& stdOut, int32_t timeoutMs, const std::optional<int32_t>& umask, bool logCommand,
                bool resetSignals) {
  SChildProcessParams params(args, logging::default_section());
  params.SetUmask(umask).SetLogCommand(logCommand).SetResetSignals(resetSignals);
  RunProcess(path, params, stdErr, stdOut, timeoutMs);
}

void RunProcess(const std::string& path, const SChildProcessParams& params, std::string& stdErr,
                std::string& stdOut, int32_t timeoutMs) {
  try {
    int32_t exitCode = 0;
    const char* passedStream = nullptr;
    {
      // Left inside this block so that, on the way out of a time-out, the child is terminated and its
      // end logged before the exception leaves.
      CChildProcess child(path, params);
      // Nothing is ever written to the child: it must see end of file rather than wait for input.
      child.CloseStdIn();
      const boost::shared_ptr<std::string> outText = boost::make_shared<std::string>();
      const boost::shared_ptr<std::string> errText = boost::make_shared<std::string>();
      child.StartOutputReaders(outText, errText);
      exitCode = timeoutMs < 1 ? child.Wait() : child.WaitWithTimeout(timeoutMs, kWaitStepMs);
      stdOut = TakeWithoutTrailingLineFeeds(*outText);
      stdErr = TakeWithoutTrailingLineFeeds(*errText);
      if (child.StdOutPassedBound()) {
        passedStream = "standard output";
      } else if (child.StdErrPassedBound()) {
        passedStream = "standard error";
      }
    }
    // Before the exit code: what the tool said of its failure may be the text that was not read.
    if (passedStream != nullptr) {
      throw exc::runtime_exc_t(
          PassedBoundText(passedStream, CommandText(path, params.args), *params.outputBound));
    }
    if (exitCode != 0) {
      const std::string failure =
          exc::format_keeping_errno("Child process has failed. Exit code: [%1].", exitCode);
      exc::runtime_exc_t error(stdErr.empty() ? failure : stdErr);
      if (!stdErr.empty()) error.add_trace(failure);
      error.set_code(exitCode);
      throw error;
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("Failed to run command [%1] %2.", path,
                                 params.args.empty() ? "without arguments" : "with arguments", e);
  }
}

std::string RunProcessLogged(const std::string& path, const std::vector<std::string>& args,
                             bool throwOnStdErr, int32_t timeoutMs, const std::optional<int32_t>& umask,
                             bool logCommand, bool resetSignals) {
  SChildProcessParams params(args, logging::default_section());
  params.SetUmask(umask).SetLogCommand(logCommand).SetResetSignals(resetSignals);
  return RunProcessLogged(path, params, throwOnStdErr, timeoutMs);
}

std::string RunProcessLogged(const std::string& path, const SChildProcessParams& params, bool throwOnStdErr,
                             int32_t timeoutMs) {
  logging::log_section_t& section = logging::default_section();
  logging::trace_t trace(section, exc::format_keeping_errno("Running [%1]", path));
  std::string stdErr;
  std::string stdOut;
  RunProcess(path, params, stdErr, stdOut, timeoutMs);
  if (!stdOut.empty()) section.info(stdOut);
  if (!stdErr.empty()) {
    if (throwOnStdErr) throw exc::runtime_exc_t(stdErr);
    section.warning(stdErr);
  }
  trace.finish();
  return stdOut;
}

std::string GetCommandOutput(const std::string& command) {
  // Running a shell command line is the job here: callers pass only texts of their own.
  std::unique_ptr<FILE, int (*)(FILE*)> stream(popen(command.c_str(), "r"), pclose);
  if (!stream) {
    const int error = errno;
    throw errno_exc_t("Failed to execute %1.", command, error);
  }
  std::string output;
  char c = 0;
  while (fread(&c, 1, 1, stream.get()) == 1) output += c;
  // The command's wait status plays no part.
  stream.reset();
  return output;
}

void LogOpenFilesOfPath(const std::string& path) {
  if (path.empty()) return;
  try {
    // The path is one argument of lsof, after "--": it never reaches a shell and cannot pass for an
    // option.
    RunProcessLogged("lsof", {"--", path}, false, 0, std::nullopt, true, true);
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception_fmt1("Failed to run lsof for path: [%1].", path, e);
  }
}

}  // namespace posix
