/*
 * Checks event id naming against a catalogue kept as CSV test data. Every id from -1 to 0x37FF
 * must give its catalogue name. An id missing from the catalogue gives its decimal form, behind a
 * group prefix in four ranges. Ids far from those ranges stay plain decimal, and a spot list fixes
 * a few rows, including the overload that takes an event.
 */
#include "perf/perf_event_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "perf/perf_event.h"

namespace {

// The expected rows, kept as test data apart from the product's catalogue.
std::map<int32_t, std::string> expected_names() {
  std::map<int32_t, std::string> names;
  // The directory comes from the build through OSKEL_TEST_DATA_DIR.
  std::ifstream in(std::string(OSKEL_TEST_DATA_DIR) + "/event_names.csv");
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    const std::string::size_type comma = line.find(',');
    // The first column is a hex id and the rest of the line, commas included, is the name.
    names[static_cast<int32_t>(std::stol(line.substr(0, comma), nullptr, 16))] = line.substr(comma + 1);
  }
  return names;
}

// An id the catalogue does not name: its decimal form, behind the group's prefix in the file-backup
// and OneDrive groups.
std::string fallback(int32_t id) {
  const std::string decimal = std::to_string(id);
  // Example: 0x3300 is 13056, so it becomes PERFLOG_FILE_BACKUP_13056; each range covers 256 ids.
  if (id >= 0x3300 && id < 0x3400) return "PERFLOG_FILE_BACKUP_" + decimal;
  if (id >= 0x3400 && id < 0x3500) return "PERFLOG_FILE_BACKUP_NTFS_" + decimal;
  if (id >= 0x3500 && id < 0x3600) return "PERFLOG_FILE_BACKUP_CACHE_" + decimal;
  if (id >= 0x3600 && id < 0x3700) return "PERFLOG_ONEDRIVE_CLIENT_" + decimal;
  return decimal;
}

TEST(PerfEventNames, EveryIdGivesItsCatalogueNameOrItsFallback) {
  const std::map<int32_t, std::string> names = expected_names();
  // Pins the row count, so a truncated or extended data file fails here first.
  ASSERT_EQ(380u, names.size());
  int wrong = 0;
  // Stops after 20 mismatches so a broken catalogue does not flood the output.
  for (int32_t id = -1; id <= 0x37FF && wrong < 20; ++id) {
    const auto row = names.find(id);
    const std::string expected = row != names.end() ? row->second : fallback(id);
    if (perf::GetEventName(id) != expected) {
      ADD_FAILURE() << "0x" << std::hex << id << ": " << perf::GetEventName(id) << " instead of " << expected;
      ++wrong;
    }
  }
  // Far ids belong to no named group, even where their low bits match one.
  for (int32_t id : {0x13301, 0x10103, 0x7FFFFFFF, -0x3300, int32_t(0x80000000)}) {
    EXPECT_EQ(std::to_string(id), perf::GetEventName(id)) << id;
  }
}

TEST(PerfEventNames, SpotRows) {
  const std::map<int32_t, std::string> rows = {
      {0x0109, "265"},
      {0x1201, "4609"},
      {-1, "-1"},
      {0x3300, "PERFLOG_FILE_BACKUP_13056"},
      {0x3501, "PERFLOG_FILE_BACKUP_CACHE_13569"},
      {0x360D, "PERFLOG_ONEDRIVE_CLIENT_13837"},
      {0x0606, "Lz4Compress (enter)"},
      {0x1A07, "6663"},
      {0x1A2F, "( 0x0000001A00 | 47 )"},
      {0x1E2A, "CLOUD_CLIENT_GetConcurrentTaskLimit_ERR"},
      {0x320B, "AZURE_CLIENT_REQUEST_RETRY_WAIT_END"},
      {0x20E5, "EMetaFileGetCurOffsetExit"},
      {0x209D, "EPipelineProcessorItemExit_11"},
      {0x1514, "PERFSOCK_PRECONNECT"},
      {0x2150, "8528"},
      {0x2110, "ESnapDiffAddRecordEnter"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.second, perf::GetEventName(row.first)) << row.first;

  // The event overload names the event by its header id; 0x0103 must give the same name as the id
  // itself.
  perf::SPerfRecordHeader header;
  header.id = 0x0103;
  EXPECT_EQ("read (enter)", perf::GetEventName(perf::CPerfEvent(header, cnt::array_t<char>())));
}

}  // namespace
