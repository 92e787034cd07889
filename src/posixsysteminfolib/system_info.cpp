/*
 * Answers single questions about the host. The kernel version comes from the cached distribution
 * record, and binary paths come from running `which` with a bounded answer. The btrfs check
 * compares that version with 3.16. ParseKernelRelease reads Linux release texts and does not
 * depend on the rest.
 */
#include "posixsysteminfolib/system_info.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <vector>

#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "posix/child_process_params.h"
#include "posix/run_process.h"
#include "posixsysteminfolib/distribution_detector.h"
#include "posixsysteminfolib/system_info_section.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/system_root.h"

namespace posixsysteminfolib {

namespace {

const char kWhich[] = "which";

// The caller's PATH, or the system's default search path when it has none.
std::string CallerPath() {
  const char* path = std::getenv("PATH");
  if (path != nullptr && *path != '\0') return path;
  // confstr with no buffer returns the size the value needs, terminating null included, or 0 when
  // there is none; "/bin:/usr/bin" would report 14.
  std::string fallback(confstr(_CS_PATH, nullptr, 0), '\0');
  if (fallback.empty()) return "/bin:/usr/bin";
  confstr(_CS_PATH, &fallback[0], fallback.size());
  // Drops the terminating null that confstr wrote into the last byte.
  fallback.resize(fallback.size() - 1);
  return fallback;
}

// Runs `which` through the command runner. A development build hands it a PATH that leads to the
// system root first; with an empty root the environment is inherited unchanged.
std::string RunWhich(const std::string& name) {
  posix::SChildProcessParams params(std::vector<std::string>{name}, logging::default_section());
  params.SetUmask(std::nullopt).SetLogCommand(true).SetResetSignals(true).SetOutputBound(kToolAnswerBytes);
  if (!util::system_root().empty()) {
    params.env["PATH"] =
        util::system_path("/usr/sbin") + ":" + util::system_path("/usr/bin") + ":" + CallerPath();
  }
  std::string stdOut;
  std::string stdErr;
  // Only stdout is returned; whatever `which` prints on stderr is dropped.
  posix::RunProcess(kWhich, params, stdErr, stdOut, 0);
  return stdOut;
}

}  // namespace

SVersion GetKernelVersion() {
  try {
    // Shares the process-wide record, so the first call may run uname and later calls read the
    // cache.
    return system::CDistributionDetector::GetDistributionInfo()->version;
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to determine kernel version.", e);
  }
}

std::string GetKernelFlavour() { return std::string(); }

bool IsSystemVirtual() {
  system_info_section().info("Checking if system is virtual");
  return false;
}

std::string GetBinaryFullPath(const std::string& name) {
  try {
    return RunWhich(name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to get full path for binary %1.", name, e);
  }
}

std::string TryGetBinaryFullPath(const std::string& name) {
  try {
    return GetBinaryFullPath(name);
  } catch (const std::exception& e) {
    system_info_section().warning_with_exception_fmt1("Failed to get full path for binary %1.", name, e);
    return std::string();
  }
}

SVersion ParseKernelRelease(const std::string& release) {
  try {
    std::vector<std::string> pieces;
    util::split(release, '-', pieces, true);
    std::vector<std::string> numbers;
    if (!pieces.empty()) util::split(pieces[0], '.', numbers, true);
    auto part = [&numbers](std::size_t index) {
      return index < numbers.size() ? static_cast<std::uint16_t>(util::stream_to_int(numbers[index])) : 0;
    };
    return SVersion(part(0), part(1), part(2), numbers.size() == 4 ? part(3) : 0);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse kernel release string: [%1].", release, e);
  }
}

bool IsStableBtrfsDriver(bool noThrow) {
  logging::log_section_t& section = system_info_section();
  const SVersion threshold(3, 16, 0, 0);
  logging::trace_t trace(section, "Checking whether current system has stable btrfs driver version.");
  SVersion kernel;
  try {
    kernel = GetKernelVersion();
  } catch (const std::exception& e) {
    section.error_with_exception("Failed to determine kernel version.", e);
    // The new failure carries only this message; the cause reaches only the error line logged
    // above.
    throw exc::runtime_exc_t("Failed to determine kernel version.");
  }
  if (!(kernel < threshold)) {
    section.info(exc::format_keeping_errno("Kernel %1 has stable BTRFS version.", kernel.ToString()));
    trace.succeeded();
    return true;
  }
  // The trace is marked as succeeded even when a failure is thrown next: the check ran, and only
  // its result is negative.
  trace.succeeded("Kernel with unstable BTRFS module found.");
  if (noThrow) return false;
  throw exc::runtime_exc_t("BTRFS backup is not supported on kernels earlier than %1.", threshold.ToString());
}

}  // namespace posixsysteminfolib
