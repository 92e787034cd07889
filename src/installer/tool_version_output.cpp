/*
 * Turns the text that tools print into SVersion values; each parser only reads the string it is
 * given.
 */
#include "installer/tool_version_output.h"

#include <vector>

#include "exc/runtime_exc.h"
#include "installer/installer_lib_section.h"
#include "installer/tool_output_tail.h"
#include "logging/log_section.h"
#include "text/format_message.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace oskelinstaller {

SVersion ParseConfiguratorVersion(const std::string& output) {
  SVersion version;
  // substr(1) drops the leading character; TryParse's result is ignored, so a failed parse leaves
  // the default version.
  if (!output.empty()) SVersion::TryParse(output.substr(1), version);
  return version;
}

SVersion ParseModinfoVersion(const std::string& name, const std::string& output) {
  const std::string text = util::trim_right(output, "\n");
  if (text.empty()) {
    const std::string message = util::format_message("[%1] module version not found", name);
    installer_lib_section().warning(message);
    throw exc::runtime_exc_t(message);
  }
  SVersion version;
  version.FromString(text);
  return version;
}

SVersion ParseLoaderVersion(const std::string& output) {
  std::vector<std::string> lines;
  util::split(output, '\n', lines, true);
  const std::string* versionLine = nullptr;
  for (const std::string& line : lines) {
    // Matches any line whose first seven characters are "version", such as "versions"; a shorter
    // line does not match.
    if (line.compare(0, 7, "version") == 0) {
      versionLine = &line;
      break;
    }
  }
  if (versionLine == nullptr) {
    throw exc::runtime_exc_t("Failed to find version information: %1.", ToolOutputTail(output));
  }
  // E.g. "version:   2.5.1" gives "2.5.1"; a line with no digit passes an empty text to
  // FromString.
  const std::string::size_type digit = versionLine->find_first_of("0123456789");
  SVersion version;
  version.FromString(digit == std::string::npos ? std::string() : versionLine->substr(digit));
  return version;
}

}  // namespace oskelinstaller
