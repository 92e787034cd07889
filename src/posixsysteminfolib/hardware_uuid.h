#pragma once

#include <string>

#include "text/guid.h"

// The machine's hardware UUID: in a non-global Solaris zone the zone's UUID as zoneadm lists it,
// otherwise the system UUID smbios prints. The tools are looked up under the system root.
namespace posixsysteminfolib {

class CHardwareUuidGetter {
 public:
  virtual ~CHardwareUuidGetter() = default;
  // First three fields byte-reversed against the printed text (SwapGuidByteOrder); all zero when
  // there is none.
  virtual GUID GetHardwareUuid() = 0;
};

class CSolarisHardwareUuidGetter : public CHardwareUuidGetter {
 public:
  // Never throws: every failure is one warning on the default section and gives all zero.
  GUID GetHardwareUuid() override;
};

// The first line zonename prints; throws "Failed to get zonename" when it prints none.
std::string GetZoneName();
// GetZoneName, or false with its failure logged as a warning.
bool TryGetZoneName(std::string& name);
// The fifth ':'-separated field of the first `zoneadm list -cp` line that contains the name anywhere,
// so "z1" can take the line of "z10" when that comes first.
std::string GetZoneUuid(const std::string& zoneName);
// The first non-empty value after `key` in the command's output, blanks around it removed.
std::string GetBiosUuid(const std::string& command, const std::string& key);
// The 36-character 8-4-4-4-12 form, digits of either case.
bool IsUuidText(const std::string& text);
// Reverses bytes 0-3, 4-5 and 6-7; its own inverse.
GUID SwapGuidByteOrder(const GUID& guid);
// The tool in <root>/usr/sbin/, then <root>/usr/bin/.
std::string FindSystemCommand(const std::string& name);

}  // namespace posixsysteminfolib
