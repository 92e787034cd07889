/*
 * Reads os-release key-value text into SOsReleaseInfo. ParseContent does the work for both
 * sources, and ReadFile adds loading the file and, optionally, logging it. The plain entry points
 * rethrow with the content or path. The Try forms log a warning and return placeholders instead.
 */
#include "posixsysteminfolib/os_release_info.h"

#include <exception>
#include <string>
#include <unordered_map>

#include "configparserlib/key_value_parser.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "posix/posix_file.h"
#include "posixsysteminfolib/system_info_section.h"

namespace posixsysteminfolib {
namespace system {

namespace {

const char kUnknown[] = "unknown";

SOsReleaseInfo ParseContent(const std::string& content) {
  const std::unordered_map<std::string, std::string> values =
      configparserlib::ParseKeyValueText(content, false);
  // Any key other than VERSION_ID may be absent; the lambda returns a copy of the value or
  // "unknown".
  auto value = [&values](const char* key) {
    auto found = values.find(key);
    return found == values.end() ? std::string(kUnknown) : found->second;
  };
  // VERSION_ID is checked before any field is filled, so a file without it yields no partial
  // record.
  auto versionId = values.find("VERSION_ID");
  if (versionId == values.end()) {
    throw exc::runtime_exc_t("Cannot find the mandatory `%1` field in the os-release file", "VERSION_ID");
  }
  SOsReleaseInfo info;
  info.name = value("NAME");
  info.id = value("ID");
  info.version = value("VERSION");
  info.versionId = versionId->second;
  info.versionCodename = value("VERSION_CODENAME");
  info.prettyName = value("PRETTY_NAME");
  return info;
}

SOsReleaseInfo ReadFile(const std::string& path, bool logContent) {
  logging::log_section_t& section = system_info_section();
  try {
    section.info(exc::format_keeping_errno("Parsing SOsReleaseInfo from file %1", path));
    std::string content;
    posix::posix_file_t::Open4Read(path, true, false)->ReadAllFile(content);
    // The text is logged before parsing, so a file that fails to parse still shows up in the log.
    if (logContent) section.info(exc::format_keeping_errno("%1 file content:\n%2", path, content));
    return ParseContent(content);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Failed to parse file %1", path, e);
  }
}

SOsReleaseInfo AllUnknown() {
  // Aggregate order follows the declaration, so all six fields, PRETTY_NAME included, read
  // "unknown".
  return SOsReleaseInfo{kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
}

}  // namespace

SOsReleaseInfo SOsReleaseInfo::FromContent(const std::string& content) {
  try {
    return ParseContent(content);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse content: %1", content, e);
  }
}

SOsReleaseInfo SOsReleaseInfo::TryFromContent(const std::string& content) {
  try {
    return ParseContent(content);
  } catch (const std::exception& e) {
    // The whole content goes into the warning, so a failed parse shows what it was given.
    system_info_section().warning_with_exception_fmt1("Failed to parse content %1", content, e);
    SOsReleaseInfo info = AllUnknown();
    info.prettyName.clear();
    return info;
  }
}

SOsReleaseInfo SOsReleaseInfo::FromFile(const std::string& path, bool logContent) {
  try {
    return ReadFile(path, logContent);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse file %1", path, e);
  }
}

SOsReleaseInfo SOsReleaseInfo::TryFromFile(const std::string& path, bool logContent) {
  try {
    return ReadFile(path, logContent);
  } catch (const std::exception& e) {
    system_info_section().warning_with_exception_fmt1("Failed to parse file %1", path, e);
    return AllUnknown();
  }
}

}  // namespace system
}  // namespace posixsysteminfolib
