/*
 * Keeps the event ids a process records as a vector of group masks, indexed by id >> 8. Only the
 * enabling calls grow the vector, through GroupOf; the queries never grow it. LoadFromOptions and
 * LoadWanSvcSet rebuild the set from scratch by calling the enabling helpers with fixed ids,
 * inclusive ranges and groups.
 */
#include "perflog/perf_event_set.h"

#include "options/agent_options.h"

namespace perf {

namespace {

const size_t kInitialGroups = 100;
const size_t kGroupsBeyond = 5;

}  // namespace

bool CPerfEventSet::IsGroupEnabled(int id) const {
  // The group is the id divided by 256: id 1281 gives 1281 >> 8 = 5.
  const uint32_t group = static_cast<uint32_t>(id) >> 8;
  return group < m_groups.size() && m_groups[group].Any();
}

bool CPerfEventSet::IsEmpty() const {
  for (const CEventGroupMask& mask : m_groups) {
    if (mask.Any()) return false;
  }
  return true;
}

CEventGroupMask& CPerfEventSet::GroupOf(int id) {
  const size_t group = static_cast<uint32_t>(id) >> 8;
  // For an empty set, id 0x3500 gives group 53, which fits in the 100 groups made here. Only ids
  // from 25600 (group 100) on reach the second resize, which gives 105 groups.
  if (m_groups.empty()) m_groups.resize(kInitialGroups);
  if (group >= m_groups.size()) m_groups.resize(group + kGroupsBeyond);
  return m_groups[group];
}

void CPerfEventSet::EnableEvent(int id) { GroupOf(id).Set(id); }

void CPerfEventSet::EnableGroup(int id) { GroupOf(id).SetAll(); }

void CPerfEventSet::Clear() { m_groups.clear(); }

void CPerfEventSet::EnableEvents(int first, int last) {
  // Inclusive; a first greater than last enables nothing.
  for (int id = first; id <= last; ++id) EnableEvent(id);
}

// Each value is an id, not a group index: 0x100 names group 1 and 0x1B00 names group 27.
void CPerfEventSet::EnableGroups(std::initializer_list<int> groups) {
  for (int group : groups) EnableGroup(group);
}

void CPerfEventSet::LoadFromOptions(const CAgentOptions& options) {
  Clear();
  if (options.GetCollectFileStat()) EnableGroups({0x100, 0x200});
  if (options.GetCollectRestoreStat()) {
    EnableEvents(1281, 1284);
    EnableEvents(1, 2);
    EnableGroups({0x100, 0x200});
    EnableEvents(1536, 1547);
    EnableGroup(0x000);
  }
  if (options.GetCollectTapeStat()) EnableGroups({0x1600, 0x1B00});
  if (options.GetCollectIoAsyncStat()) EnableGroup(0x2700);
  if (options.GetCollectBackupStat()) {
    EnableEvents(1281, 1284);
    EnableGroup(0x000);
    EnableEvents(1, 2);
    EnableGroups({0x100, 0x200});
    EnableEvents(1536, 1547);
    EnableEvents(1793, 1796);
    EnableEvents(2049, 2050);
    EnableGroup(0x1700);
  }
  if (options.GetCollectWanEvents()) {
    EnableGroups({0xB00, 0xC00, 0xD00, 0xE00, 0xF00, 0x1000, 0x000, 0x1100, 0x1400, 0x1300});
  }
  if (options.GetCollectSocketEvents()) EnableGroups({0x1500, 0x1D00});
  if (options.GetCollectDDBoostStat()) EnableGroup(0x1800);
  if (options.GetCollectCloudEvents()) EnableGroups({0x1E00, 0x1F00, 0x3000, 0x3100, 0x3200});
  if (options.GetCollectLatencyThrottlingPerfData()) EnableEvents(6400, 6407);
  if (options.GetCollectNfsStat()) EnableGroups({0x1A00, 0x2400});
  if (options.GetCollectNasBackupStat()) EnableGroups({0x2000, 0x2100});
  if (options.GetCollectMsgChannelStat()) EnableGroup(0x2200);
  if (options.GetCollectStoreOnceStat()) EnableGroup(0x1C00);
  if (options.GetCollectIsilonStat()) EnableGroup(0x2500);
  if (options.GetCollectNdmpStat()) EnableGroup(0x1E00);
  if (options.GetFbCollectPerfData()) EnableGroups({0x3300, 0x3400, 0x3500});

  // Whatever is collected comes with the log's own first records, the agent's commands and the
  // processor and memory load.
  if (!IsEmpty()) {
    EnableGroups({0x1200, 0x400, 0xA00});
    EnableEvent(2305);
  }
}

void CPerfEventSet::LoadWanSvcSet() {
  // Unlike LoadFromOptions, this set does not depend on any option.
  Clear();
  EnableGroups({0x000,  0x100,  0x200,  0x400,  0xA00,  0xB00,  0xC00,  0xD00,  0xE00,  0xF00, 0x1000,
                0x1100, 0x1200, 0x1300, 0x1400, 0x1700, 0x1E00, 0x1F00, 0x3000, 0x3100, 0x3200});
  EnableEvents(1281, 1284);
  EnableEvents(1536, 1547);
  EnableEvents(1793, 1796);
  EnableEvents(2049, 2050);
  EnableEvent(2305);
}

}  // namespace perf
