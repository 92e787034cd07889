#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "perf/event_group_mask.h"

class CAgentOptions;

namespace perf {

// The events a process records: element i holds group i, the ids i × 256 to i × 256 + 255 taken as
// unsigned 32-bit values. The set is filled during start-up and only read afterwards, without a lock.
// Lookups never grow it: an event whose group lies beyond the end is disabled.
class CPerfEventSet {
 public:
  bool IsEnabled(int id) const {
    const uint32_t group = static_cast<uint32_t>(id) >> 8;
    return group < m_groups.size() && m_groups[group].Test(id);
  }
  // Whether any event of the id's group is enabled.
  bool IsGroupEnabled(int id) const;
  bool IsEmpty() const;

  // Setting a bit first gives an empty set 100 groups, and a set too short for the group its index
  // + 5 groups; the set never shrinks except by Clear.
  void EnableEvent(int id);
  // All 256 events of the id's group.
  void EnableGroup(int id);
  void Clear();

  // Clears the set, then enables what each Collect… option (and FbCollectPerfData) that is on asks
  // for; a set left with any event also gets the groups 0x1200, 0x400, 0xA00 and event 2305.
  void LoadFromOptions(const CAgentOptions& options);
  // Clears the set, then enables the fixed set of the role "WanSvc".
  void LoadWanSvcSet();

 private:
  CEventGroupMask& GroupOf(int id);
  void EnableEvents(int first, int last);
  void EnableGroups(std::initializer_list<int> groups);

  std::vector<CEventGroupMask> m_groups;
};

}  // namespace perf
