/*
 * Finds the machine's hardware UUID on Solaris by running system tools and reading their output
 * line by line. GetHardwareUuid asks zonename first. Inside a non-global zone the UUID comes from
 * zoneadm's listing; in the global zone, or when zonename fails, it comes from the smbios system
 * record. The text must pass IsUuidText before it becomes a GUID reordered by SwapGuidByteOrder;
 * every other outcome ends at an all-zero GUID.
 */
#include "posixsysteminfolib/hardware_uuid.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <vector>

#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "io/process_stream.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/system_root.h"

namespace posixsysteminfolib {

GUID CSolarisHardwareUuidGetter::GetHardwareUuid() {
  try {
    std::string text;
    std::string zone;
    // A zonename failure is already logged by TryGetZoneName and leads to smbios, the same path as
    // the global zone.
    if (TryGetZoneName(zone) && zone != "global") {
      text = GetZoneUuid(zone);
    } else {
      // smbios is limited to the system record, whose "UUID:" line carries the value.
      const std::string command = util::format_message("%1 -t SMB_TYPE_SYSTEM", FindSystemCommand("smbios"));
      text = GetBiosUuid(command, "UUID:");
    }
    if (text.size() == 36 && IsUuidText(text)) return SwapGuidByteOrder(GUID(text));
    logging::default_section().warning("Failed to parse system UUID: Incorrect format of UUID string.");
  } catch (const std::exception& e) {
    logging::default_section().warning(util::format_message("Can't get bios UUID: %1.", e.what()));
  }
  return GUID();
}

std::string GetZoneName() {
  const io::process_stream_ptr_t stream = io::process_stream::open_for_read(
      util::format_message("%1 2>/dev/null", FindSystemCommand("zonename")));
  std::string name;
  if (!stream->readLine(name)) throw exc::runtime_exc_t("Failed to get zonename");
  return name;
}

bool TryGetZoneName(std::string& name) {
  try {
    name = GetZoneName();
    return true;
  } catch (const std::exception& e) {
    logging::default_section().warning_exception(e);
    return false;
  }
}

std::string GetZoneUuid(const std::string& zoneName) {
  const io::process_stream_ptr_t stream = io::process_stream::open_for_read(
      util::format_message("%1 list -cp 2>/dev/null", FindSystemCommand("zoneadm")));
  std::string line;
  while (stream->readLine(line)) {
    // Only the first line that names the zone is used; if it has fewer than five fields the search
    // stops with an error instead of trying later lines.
    if (line.find(zoneName) == std::string::npos) continue;
    std::vector<std::string> fields;
    util::split_by_separator(line, ":", fields);
    if (fields.size() < 5) throw exc::runtime_exc_t("Failed to parse zone info: [%1]", line);
    return fields[4];
  }
  throw exc::runtime_exc_t("Failed to find zone info for zonename [%1]", zoneName);
}

std::string GetBiosUuid(const std::string& command, const std::string& key) {
  logging::default_section().info(util::format_message("Getting bios uuid by command [%1]", command));
  const io::process_stream_ptr_t stream = io::process_stream::open_for_read(command);
  std::string line;
  while (stream->readLine(line)) {
    const std::string::size_type at = line.find(key);
    if (at == std::string::npos) continue;
    // Only spaces are trimmed: for "  UUID: abc " the value is "abc"; a key with nothing after it
    // moves on to the next line.
    const std::string value = util::trim(line.substr(at + key.size()), " ");
    if (!value.empty()) return value;
  }
  throw exc::runtime_exc_t("Output of [%1] doesn't contain bios UUID", command);
}

bool IsUuidText(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    // Dashes sit at indexes 8, 13, 18 and 23, since each of the first four groups (8, 4, 4 and 4
    // digits) is followed by one dash.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

GUID SwapGuidByteOrder(const GUID& guid) {
  GUID swapped(guid);
  std::reverse(swapped.bytes, swapped.bytes + 4);
  std::reverse(swapped.bytes + 4, swapped.bytes + 6);
  std::reverse(swapped.bytes + 6, swapped.bytes + 8);
  return swapped;
}

std::string FindSystemCommand(const std::string& name) {
  return CPathUtils::FindCommandFullPath(name,
                                         {util::system_path("/usr/sbin/"), util::system_path("/usr/bin/")});
}

}  // namespace posixsysteminfolib
