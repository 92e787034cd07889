#pragma once

#include <cstdint>
#include <string>

namespace perf {

class CPerfEvent;

// The name a report shows for an event: the catalogue's name of the event's id or, for an id it
// does not name, the id in signed decimal; in the file-backup groups 0x3300, 0x3400, 0x3500 and the
// OneDrive group 0x3600 the decimal id follows the group's prefix ("PERFLOG_FILE_BACKUP_13056").
// Never empty; a new string for each call.
std::string GetEventName(const CPerfEvent& event);
std::string GetEventName(int32_t id);

}  // namespace perf
