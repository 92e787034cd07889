/*
 * Tests the in-place upgrade of parsed configuration records. Each test builds CParamRecord lists
 * from "group.name=value" strings, runs UpgradeConfFile, then compares the flattened records and
 * the captured log lines. Records whose full name matches a known old name exactly get a new group
 * and name, and other records stay where they were. The tests expect true when at least one record
 * was renamed and false when none was. A log_lines_t created before the call captures the trace,
 * which opens and closes with the same two lines even when nothing changes.
 */
#include "conffile/conf_file_upgrade.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "configparserlib/param_record.h"
#include "support/log_lines.h"

namespace {

using configparserlib::CParamRecord;
using wdrcommonlib::conffile::UpgradeConfFile;
using Records = std::vector<std::shared_ptr<CParamRecord>>;

// Splits each string at its first dot and first equals sign, with an empty description, so every
// input must hold a dot before its equals sign.
Records MakeRecords(const std::vector<std::string>& fullNames) {
  Records records;
  for (const std::string& fullName : fullNames) {
    // Example: in "skyport.httpProxyPasswd=s" the dot is at 7 and the equals sign at 23, so the
    // name is substr(8, 15), "httpProxyPasswd", and the value is "s".
    const std::string::size_type dot = fullName.find('.');
    const std::string::size_type equals = fullName.find('=');
    records.push_back(std::make_shared<CParamRecord>(
        CUtf8String(fullName.substr(0, dot)), CUtf8String(fullName.substr(dot + 1, equals - dot - 1)),
        CUtf8String(fullName.substr(equals + 1)), CUtf8String("")));
  }
  return records;
}

// Rebuilds the "group.name=value" form in list order, so whole lists compare as strings.
std::vector<std::string> Flatten(const Records& records) {
  std::vector<std::string> flat;
  for (const auto& record : records)
    flat.push_back(record->GetGroup() + "." + record->GetName() + "=" + record->GetValue());
  return flat;
}

// Renamed records keep their place and value, and unknown ones pass untouched. The trace gives one
// "old -> new" line per rename, between the two banner lines.
TEST(UpgradeConfFile, RenamesOldKeysInPlace) {
  Records records = MakeRecords({"general.agentpath=/x", "general.foo=1", "skyport.httpProxyPasswd=s"});
  // Created before the call so it captures every line UpgradeConfFile writes.
  log_lines_t log;
  EXPECT_TRUE(UpgradeConfFile(records));
  EXPECT_EQ((std::vector<std::string>{"core.agentPath=/x", "general.foo=1",
                                      "connectionSecurity.httpProxyPasswd=s"}),
            Flatten(records));
  EXPECT_EQ((std::vector<std::string>{
                "wdrcommon| Upgrading config file.",
                "wdrcommon|   general.agentpath -> core.agentPath",
                "wdrcommon|   skyport.httpProxyPasswd -> connectionSecurity.httpProxyPasswd",
                "wdrcommon| Upgrading config file. ok.",
            }),
            log.With("wdrcommon|"));
}

// Each old name is mapped to its new name. The value of each record is its own old name, so after
// the rename the value shows which record became which.
TEST(UpgradeConfFile, KnowsThirteenOldNames) {
  const struct {
    std::string oldName;
    std::string newName;
  } table[] = {
      {"general.agentpath", "core.agentPath"},
      {"general.agentidPath", "core.agentIdPath"},
      {"general.managerPath", "core.managerPath"},
      {"general.updatedbPath", "core.updatedbPath"},
      {"general.logsfolder", "core.logsFolder"},
      {"general.logsRotateDays", "core.logsRotateDays"},
      {"general.temporaryDirectory", "core.tempFolder"},
      {"skyport.crlCheckMode", "connectionSecurity.crlCheckMode"},
      {"skyport.httpProxyUrl", "connectionSecurity.httpProxyUrl"},
      {"skyport.httpProxyLogin", "connectionSecurity.httpProxyLogin"},
      {"skyport.httpProxyPasswd", "connectionSecurity.httpProxyPasswd"},
      {"skyport.crlLiveTime", "connectionSecurity.crlLiveTime"},
      {"skyport.requireRootCert", "connectionSecurity.requireRootCert"},
  };
  std::vector<std::string> oldNames;
  std::vector<std::string> expected;
  for (const auto& row : table) {
    // The old name doubles as the value, so the expected line keeps it after the new name.
    oldNames.push_back(row.oldName + "=" + row.oldName);
    expected.push_back(row.newName + "=" + row.oldName);
  }
  Records records = MakeRecords(oldNames);
  // A fourteenth record repeats skyport.crlLiveTime with a description. It shows that a repeated
  // old name is renamed again rather than merged, and that the description survives.
  const auto description = std::make_shared<CParamRecord>(CUtf8String("skyport"), CUtf8String("crlLiveTime"),
                                                          CUtf8String("1"), CUtf8String("kept"));
  records.push_back(description);
  expected.push_back("connectionSecurity.crlLiveTime=1");
  EXPECT_TRUE(UpgradeConfFile(records));
  EXPECT_EQ(expected, Flatten(records));
  EXPECT_EQ("kept", records.back()->GetDescription());
}

// Near misses: a different letter case, a differently cased group, the already-new name and an
// unknown key under an old group. None is renamed, so the result is false.
TEST(UpgradeConfFile, MatchesOldNamesExactly) {
  Records records = MakeRecords({"general.agentPath=/a", "General.agentpath=/b", "general.agentidpath=/c",
                                 "core.agentPath=/d", "skyport.unknown=1"});
  // Copies the shared pointers, so the later comparison checks that the list holds the same
  // objects in the same order.
  const Records before = records;
  log_lines_t log;
  EXPECT_FALSE(UpgradeConfFile(records));
  EXPECT_EQ(before, records);
  EXPECT_EQ((std::vector<std::string>{"wdrcommon| Upgrading config file.",
                                      "wdrcommon| Upgrading config file. ok."}),
            log.With("wdrcommon|"));
}

// An empty list still yields both trace lines and a false result.
TEST(UpgradeConfFile, AnEmptyListIsTracedAndUnchanged) {
  Records records;
  log_lines_t log;
  EXPECT_FALSE(UpgradeConfFile(records));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ((std::vector<std::string>{"wdrcommon| Upgrading config file.",
                                      "wdrcommon| Upgrading config file. ok."}),
            log.With("wdrcommon|"));
}

}  // namespace
