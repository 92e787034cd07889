/*
 * Checks which event ids a CPerfEventSet enables when loaded from agent options, from the fixed
 * WAN service set, or by direct calls. expected_t lists groups by base id, each standing for 256
 * ids, and inclusive id ranges. expect_exactly expands them and compares every id from 0 to
 * 0x3FFF, plus a few far and negative ones, against the set. Each option row also expects the
 * extra groups and event that an option-driven set gets.
 */
#include "perflog/perf_event_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "options/agent_options.h"
#include "support/scoped_temp_dir.h"

namespace {

// The expected sets, written out from the option table: groups by their base, single events by id.
struct expected_t {
  // Base ids; each covers the base and the next 255 ids.
  std::vector<int> groups;
  // Inclusive first and last ids.
  std::vector<std::pair<int, int>> ranges;
};

std::set<int> ids_of(const expected_t& expected) {
  std::set<int> ids;
  for (int group : expected.groups) {
    for (int id = group; id < group + 256; ++id) ids.insert(id);
  }
  for (const auto& range : expected.ranges) {
    for (int id = range.first; id <= range.second; ++id) ids.insert(id);
  }
  return ids;
}

// Every id 0 to 0x3FFF, then a few far ones, must be enabled exactly when expected.
void expect_exactly(const perf::CPerfEventSet& set, const expected_t& expected) {
  const std::set<int> ids = ids_of(expected);
  int wrong = 0;
  // Reporting stops after ten wrong ids, so a broken set does not flood the output.
  for (int id = 0; id <= 0x3FFF && wrong < 10; ++id) {
    const bool want = ids.count(id) != 0;
    if (set.IsEnabled(id) != want) {
      ADD_FAILURE() << "id 0x" << std::hex << id << (want ? " should be enabled" : " should be disabled");
      ++wrong;
    }
  }
  // Ids above the checked span and negative ids must stay disabled.
  for (int id : {0x10000, 0x7FFFFF00, -1, -256}) EXPECT_FALSE(set.IsEnabled(id)) << id;
  // The set must be empty exactly when nothing is expected.
  EXPECT_EQ(ids.empty(), set.IsEmpty());
}

// The extras every option-driven set gets once anything is on.
const std::vector<int> kExtraGroups = {0x1200, 0x400, 0xA00};
// A single event, written as an inclusive range of one id.
const std::pair<int, int> kExtraEvent = {2305, 2305};

class PerfEventSetFromOptions : public ::testing::Test {
 protected:
  void load(const std::string& content) {
    // Writes content as the agent config file, loads the options from it and fills the set from
    // them.
    const std::string path = dir_.file("OskelAgentConfig");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    options_.Load(path);
    set_.LoadFromOptions(options_);
  }

  scoped_temp_dir_t dir_;
  CAgentOptions options_;
  perf::CPerfEventSet set_;
};

TEST_F(PerfEventSetFromOptions, EveryOptionOffLeavesTheSetEmpty) {
  // A group enabled earlier is gone after loading options with nothing on, so loading replaces the
  // set's contents.
  set_.EnableGroup(0x100);
  set_.LoadFromOptions(options_);
  expect_exactly(set_, {});
}

TEST_F(PerfEventSetFromOptions, FileStatisticsEnableTheFileGroupsAndTheExtras) {
  load("CollectFileStat=1\n");
  expect_exactly(set_, {{0x100, 0x200, 0x1200, 0x400, 0xA00}, {kExtraEvent}});
}

TEST_F(PerfEventSetFromOptions, NdmpStatisticsEnableTheCloudClientGroupAndTheExtras) {
  // The value true is accepted as well as 1.
  load("CollectNdmpStat=true\n");
  expect_exactly(set_, {{0x1E00, 0x1200, 0x400, 0xA00}, {kExtraEvent}});
}

TEST_F(PerfEventSetFromOptions, EachOptionEnablesItsRow) {
  struct row_t {
    const char* option;
    expected_t enables;
  };
  const std::vector<row_t> rows = {
      {"CollectRestoreStat", {{0x100, 0x200, 0x000}, {{1281, 1284}, {1, 2}, {1536, 1547}}}},
      {"CollectTapeStat", {{0x1600, 0x1B00}, {}}},
      {"CollectIoAsyncStat", {{0x2700}, {}}},
      {"CollectBackupStat",
       {{0x000, 0x100, 0x200, 0x1700}, {{1281, 1284}, {1, 2}, {1536, 1547}, {1793, 1796}, {2049, 2050}}}},
      {"CollectWanEvents", {{0xB00, 0xC00, 0xD00, 0xE00, 0xF00, 0x1000, 0x000, 0x1100, 0x1400, 0x1300}, {}}},
      {"CollectSocketEvents", {{0x1500, 0x1D00}, {}}},
      {"CollectDDBoostStat", {{0x1800}, {}}},
      {"CollectCloudEvents", {{0x1E00, 0x1F00, 0x3000, 0x3100, 0x3200}, {}}},
      {"CollectLatencyThrottlingPerfData", {{}, {{6400, 6407}}}},
      {"CollectNfsStat", {{0x1A00, 0x2400}, {}}},
      {"CollectNasBackupStat", {{0x2000, 0x2100}, {}}},
      {"CollectMsgChannelStat", {{0x2200}, {}}},
      {"CollectStoreOnceStat", {{0x1C00}, {}}},
      {"CollectIsilonStat", {{0x2500}, {}}},
      {"FbCollectPerfData", {{0x3300, 0x3400, 0x3500}, {}}},
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.option);
    // Each option gets its own file, fresh options and a fresh set, so rows cannot affect each
    // other.
    CAgentOptions options;
    const std::string path = dir_.file(row.option);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.option << "=1\n";
    options.Load(path);
    perf::CPerfEventSet set;
    set.LoadFromOptions(options);
    expected_t expected = row.enables;
    expected.groups.insert(expected.groups.end(), kExtraGroups.begin(), kExtraGroups.end());
    expected.ranges.push_back(kExtraEvent);
    expect_exactly(set, expected);
  }
}

TEST(PerfEventSet, WanSvcSetIsFixed) {
  perf::CPerfEventSet set;
  // The 0x2700 group enabled here is not expected afterwards, so LoadWanSvcSet replaces what was
  // there.
  set.EnableGroup(0x2700);
  set.LoadWanSvcSet();
  expect_exactly(set, {{0x000,  0x100,  0x200,  0x400,  0xA00,  0xB00,  0xC00,  0xD00,  0xE00,  0xF00, 0x1000,
                        0x1100, 0x1200, 0x1300, 0x1400, 0x1700, 0x1E00, 0x1F00, 0x3000, 0x3100, 0x3200},
                       {{1281, 1284}, {1536, 1547}, {1793, 1796}, {2049, 2050}, {2305, 2305}}});
}

TEST(PerfEventSet, LookupsBeyondTheEndAreDisabledAndSettingGrowsTheSet) {
  perf::CPerfEventSet set;
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_FALSE(set.IsEnabled(0));
  EXPECT_FALSE(set.IsGroupEnabled(0));

  // EnableEvent turns on one id, yet IsGroupEnabled is true for any id sharing its upper bits,
  // 0x2000 to 0x20FF.
  set.EnableEvent(0x2087);
  EXPECT_TRUE(set.IsEnabled(0x2087));
  EXPECT_FALSE(set.IsEnabled(0x2086));
  EXPECT_TRUE(set.IsGroupEnabled(0x20FF));
  EXPECT_FALSE(set.IsGroupEnabled(0x2187));

  // Far beyond the first 100 groups.
  set.EnableGroup(0x123456);
  // EnableGroup(0x123456) covers 0x123400 to 0x1234FF: the low eight bits are dropped, so 0x123556
  // stays off.
  EXPECT_TRUE(set.IsEnabled(0x1234FF));
  EXPECT_FALSE(set.IsEnabled(0x123556));
  EXPECT_FALSE(set.IsEnabled(0x7FFFFFFF));

  // Clear empties the set, including the single event enabled before.
  set.Clear();
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_FALSE(set.IsEnabled(0x2087));
}

}  // namespace
