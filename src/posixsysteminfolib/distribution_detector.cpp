/*
 * Identifies the operating system and keeps one record for the process. GetDistributionInfo fills
 * a function-local static from DetectSolaris, which builds the record from one or two uname runs.
 * DetectFromOsRelease and DetectFromSystemRelease turn release files into the same kind of record,
 * using ParseVersion for the version. Each step rethrows a failure with the class name, so a
 * caller sees one chain of messages.
 */
#include "posixsysteminfolib/distribution_detector.h"

#include <exception>
#include <optional>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "exc/runtime_exc_with_stack.h"
#include "logging/standard_sections.h"
#include "posix/child_process_params.h"
#include "posix/run_process.h"
#include "posixsysteminfolib/os_release_info.h"
#include "posixsysteminfolib/system_info.h"
#include "posixsysteminfolib/system_release_info.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/system_root.h"

namespace posixsysteminfolib {
namespace system {

namespace {

const char kClassName[] = "CDistributionDetector";
const char kSolarisName[] = "Oracle Solaris";

#if defined(__sparc)
// Fixed at compile time: a SPARC build always says SPARC and any other build says i386, whatever
// uname reports.
const char kPrettyNameFormat[] = "%1 %2 SPARC";
#else
const char kPrettyNameFormat[] = "%1 %2 i386";
#endif

// Returning the static by reference lets GetDistributionInfo fill it in place.
std::shared_ptr<SDistributionInfo>& Cache() {
  static std::shared_ptr<SDistributionInfo> cache;
  return cache;
}

std::string RunUname(const std::string& option) {
  posix::SChildProcessParams params(std::vector<std::string>{option}, logging::default_section());
  params.SetUmask(std::nullopt).SetLogCommand(true).SetResetSignals(true).SetOutputBound(kToolAnswerBytes);
  return posix::RunProcessLogged(util::system_path("/usr/bin/uname"), params, false, 0);
}

}  // namespace

std::shared_ptr<SDistributionInfo> CDistributionDetector::GetDistributionInfo() {
  // The reference is the static itself, and it is assigned only after DetectSolaris returns, so a
  // throw leaves it empty.
  std::shared_ptr<SDistributionInfo>& cache = Cache();
  if (cache) return cache;
  try {
    cache = DetectSolaris();
    if (!cache) throw exc::runtime_exc_t("Failed to detect OS distribution.");
    return cache;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to detect os distribution.", kClassName, e);
  }
}

std::shared_ptr<SDistributionInfo> CDistributionDetector::DetectSolaris() {
  try {
    auto info = std::make_shared<SDistributionInfo>();
    info->osType = EOsType::Sun;
    info->name = kSolarisName;
    info->version = GetSolarisVersion();
    info->prettyName = util::format_text(kPrettyNameFormat, info->name, info->version.ToString());
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get information about Oracle Solaris.", kClassName, e);
  }
}

SVersion CDistributionDetector::GetSolarisVersion() {
  if (RunUname("-r") == "5.10") return SVersion(10, 0, 0, 0);

  std::vector<std::string> parts;
  util::split(RunUname("-v"), '.', parts, true);
  std::string text;
  if (parts.size() >= 4) {
    text = util::format_text("%1.%2.%3.%4", parts[0], parts[1], parts[2], parts[3]);
  } else if (parts.size() >= 2) {
    text = util::format_text("%1.%2.0.0", parts[0], parts[1]);
  } else {
    throw exc::CRuntimeExcWithStack("Failed to get Operating System version.");
  }
  return SVersion::Parse(text);
}

std::shared_ptr<SDistributionInfo> CDistributionDetector::DetectFromOsRelease(const std::string& path) {
  try {
    // The true logs the file's text; a file without VERSION_ID throws in there and is rewrapped
    // below with the path.
    const SOsReleaseInfo release = SOsReleaseInfo::FromFile(path, true);
    auto info = std::make_shared<SDistributionInfo>();
    info->osType = COsType::FromId(release.id);
    info->name = release.name;
    // Rolling and preview releases carry no comparable version: they are not identified as their
    // stable namesakes.
    if ((info->osType == EOsType::Centos && util::iequals(info->name, "CentOS Stream")) ||
        (info->osType == EOsType::AlmaLinux && util::iequals(info->name, "AlmaLinux Kitten"))) {
      info->osType = EOsType::Unknown;
      info->version = ParseVersion(release.versionId);
    } else if (info->osType == EOsType::OpensuseTumbleweed) {
      // Tumbleweed keeps a default-constructed version; its VERSION_ID is not parsed.
      info->version = SVersion();
    } else {
      info->version = ParseVersion(release.versionId);
    }
    info->prettyName = release.prettyName;
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to parse os release in path %2.", kClassName, path, e);
  }
}

std::shared_ptr<SDistributionInfo> CDistributionDetector::DetectFromSystemRelease(const std::string& path,
                                                                                  EOsType osType) {
  try {
    const SSystemReleaseInfo release = SSystemReleaseInfo::FromFile(path);
    auto info = std::make_shared<SDistributionInfo>();
    // A given type wins over the file; Unknown falls back to the file's identifier, so "rhel"
    // gives Rhel.
    info->osType = osType != EOsType::Unknown ? osType : COsType::FromId(release.id);
    // Oracle Linux and Red Hat get fixed names; every other type, Unknown included, is named by
    // the file's raw identifier.
    if (info->osType == EOsType::Ol) {
      info->name = "Oracle Linux Server";
    } else if (info->osType == EOsType::Rhel) {
      info->name = "Red Hat Enterprise Linux Server";
    } else {
      info->name = release.id;
    }
    info->version = ParseVersion(release.version);
    info->prettyName = release.prettyName;
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to parse system release in path %2.", kClassName, path, e);
  }
}

SVersion CDistributionDetector::ParseVersion(const std::string& text) {
  try {
    std::vector<std::string> pieces;
    util::split(text, '.', pieces, true);
    if (pieces.empty()) throw exc::runtime_exc_t("Failed to parse version from string %1", text);
    std::uint16_t parts[4] = {};
    for (std::size_t i = 0; i < pieces.size() && i < 4; ++i) {
      parts[i] = static_cast<std::uint16_t>(util::stream_to_int(pieces[i]));
    }
    return SVersion(parts[0], parts[1], parts[2], parts[3]);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse version from string %1", text, e);
  }
}

}  // namespace system
}  // namespace posixsysteminfolib
