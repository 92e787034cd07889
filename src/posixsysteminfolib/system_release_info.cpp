/*
 * Turns the text of a one-line release file into an SSystemReleaseInfo holding a distribution id,
 * a version and the trimmed text. Parse runs the id search before the version search, so text that
 * names no known distribution fails before any version is looked for. The From* entry points throw
 * with the path or content added to the message. The TryFrom* ones catch any std::exception and
 * log the path or content as a warning on the system-information section.
 */
#include "posixsysteminfolib/system_release_info.h"

#include <exception>
#include <vector>

#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "posix/posix_file.h"
#include "posixsysteminfolib/system_info_section.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/version.h"

namespace posixsysteminfolib {
namespace system {

namespace {

// The markers are tried in this order and are case-sensitive, so text holding both "Red Hat" and
// "CentOS" gives "rhel".
std::string IdOf(const std::string& content) {
  if (content.find("Red Hat") != std::string::npos) return "rhel";
  if (content.find("CentOS") != std::string::npos) return "CentOS";
  if (content.find("Oracle Linux Server") != std::string::npos) return "ol";
  throw exc::runtime_exc_t("Failed to parse SSystemReleaseInfo from %1", content);
}

// The first blank-separated word made only of digits and dots is the version; a word that qualifies
// but does not parse (".") fails without trying later words.
std::string VersionOf(const std::string& content) {
  try {
    std::vector<std::string> words;
    // Only spaces separate words here, so a number joined to its neighbour by a tab is not found.
    util::split(util::trim(content, "\n\r "), ' ', words, false);
    for (const std::string& word : words) {
      // "CentOS Linux release 7.9.2009 (Core)" gives the words CentOS, Linux, release, 7.9.2009
      // and (Core); the fourth is the first made only of digits and dots.
      if (word.find_first_not_of("0123456789.") == std::string::npos) return SVersion::Parse(word).ToString();
    }
    throw exc::runtime_exc_t("No version found in the file: %1", content);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to get version from string: %2.", "CSystemReleaseInfo", content,
                                 e);
  }
}

SSystemReleaseInfo Parse(const std::string& content) {
  SSystemReleaseInfo info;
  info.id = IdOf(content);
  info.version = VersionOf(content);
  info.prettyName = util::trim(content, " \n\t\r");
  return info;
}

}  // namespace

SSystemReleaseInfo SSystemReleaseInfo::FromContent(const std::string& content) { return Parse(content); }

SSystemReleaseInfo SSystemReleaseInfo::TryFromContent(const std::string& content) {
  try {
    return Parse(content);
  } catch (const std::exception&) {
    system_info_section().warning(exc::format_keeping_errno("Failed to parse content: %1", content));
    return SSystemReleaseInfo();
  }
}

SSystemReleaseInfo SSystemReleaseInfo::FromFile(const std::string& path) {
  logging::log_section_t& section = system_info_section();
  try {
    section.info(exc::format_keeping_errno("Parsing SSystemReleaseInfo from file %1", path));
    std::string content;
    posix::posix_file_t::Open4Read(path, true, false)->ReadAllFile(content);
    section.info(exc::format_keeping_errno("%1 file content:\n%2", path, content));
    return Parse(content);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Failed to parse file %1", path, e);
  }
}

SSystemReleaseInfo SSystemReleaseInfo::TryFromFile(const std::string& path) {
  try {
    return FromFile(path);
  } catch (const std::exception&) {
    system_info_section().warning(exc::format_keeping_errno("Failed to parse file %1", path));
    return SSystemReleaseInfo();
  }
}

}  // namespace system
}  // namespace posixsysteminfolib
