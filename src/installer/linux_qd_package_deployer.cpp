/*
 * Builds repository records that start out enabled and renders one as a single line of text.
 */
#include "installer/linux_qd_package_deployer.h"

#include "text/format_text.h"

namespace oskelinstaller {

// A new record is enabled, and its base URL and mirror list are empty strings.
SRepositoryInfo::SRepositoryInfo(const std::string& repositoryName) : name(repositoryName), enabled(true) {}

std::string SRepositoryInfo::ToString() const {
  // enabled is passed as the text "true" or "false".
  return util::format_text("Reponame: [%1], enabled: [%2], baseurl: [%3], mirrorlist: [%4]", name,
                           std::string(enabled ? "true" : "false"), baseurl, mirrorlist);
}

}  // namespace oskelinstaller
