/*
 * Tests CConfFileDiff, which lists the registered parameters of an area whose current text is not
 * their default text. JoinListItems and LogWarning are tested alongside it. Create records which
 * parameters differ at that moment. Each item keeps the group, the name and a shared pointer to
 * the area's parameter, so the list stays as created while values read through it follow later
 * changes.
 */
#include "conffile/conf_file_diff.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "conffile/conf_file_log.h"
#include "conffile/conf_file_param.h"
#include "conffile/list_items.h"
#include "configparserlib/config_area.h"
#include "support/log_lines.h"

namespace {

using configparserlib::CConfigArea;
using wdrcommonlib::conffile::CConfFileDiff;
using wdrcommonlib::conffile::CConfFileParam;
using wdrcommonlib::conffile::CConfFileParamBase;
using wdrcommonlib::conffile::JoinListItems;

// The listed parameters as "group.name=value", in a fixed order: the area's own order is a hash
// table's.
std::set<std::string> Listed(const CConfFileDiff& diff) {
  std::set<std::string> listed;
  for (const auto& item : diff.GetItems()) {
    // Every item reports ',' as separator, even networkFileSystems, whose holder joins its default
    // with ';'.
    EXPECT_EQ(',', item.separator);
    EXPECT_EQ(item.group, item.param->GetGroup());
    EXPECT_EQ(item.name, item.param->GetName());
    listed.insert(item.group + "." + item.name + "=" + item.param->GetValue());
  }
  return listed;
}

class CConfFileDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each holder's default becomes the parameter's default text, so right after SetUp no
    // parameter differs.
    m_rate.Register(m_area, 0.9f, "", true);
    m_flag.Register(m_area, false, "", true);
    m_systems.Register(m_area, {"nfs", "nfs3"}, "", false);
    m_path.Register(m_area, "/tmp", "", false);
  }

  CConfigArea m_area;
  CConfFileParam<float> m_rate{"Backup", "ioRateLimit"};
  CConfFileParam<bool> m_flag{"backup", "useIndexing"};
  CConfFileParamBase<std::vector<std::string>> m_systems{"backup", "networkFileSystems", ';'};
  CConfFileParamBase<std::string> m_path{"Core", "tempFolder"};
};

TEST_F(CConfFileDiffTest, AFreshAreaHasNoDifferences) {
  EXPECT_TRUE(CConfFileDiff::Create(m_area)->GetItems().empty());
  EXPECT_TRUE(CConfFileDiff::Create(CConfigArea())->GetItems().empty());
}

TEST_F(CConfFileDiffTest, ListsExactlyTheModifiedParametersAsHeld) {
  m_systems.GetParam()->SetValue(CUtf8String("nfs"));
  // A trailing space makes a different text, so "/tmp " is listed although it names the same path.
  m_path.GetParam()->SetValue(CUtf8String("/tmp "));
  // Listed because the text "False" differs from the default text "false".
  m_flag.GetParam()->SetValue(CUtf8String("False"));
  m_rate.GetParam()->SetValue(CUtf8String("0.5"));
  // Setting the default text back removes the change, so the rate is not listed: only the current
  // text counts, not earlier values.
  m_rate.GetParam()->SetValue(CUtf8String("0.9"));
  EXPECT_EQ((std::set<std::string>{"backup.networkFileSystems=nfs", "Core.tempFolder=/tmp ",
                                   "backup.useIndexing=False"}),
            Listed(*CConfFileDiff::Create(m_area)));
}

TEST_F(CConfFileDiffTest, LaterChangesShowThroughTheItemsButDoNotChangeTheList) {
  m_path.GetParam()->SetValue(CUtf8String("/var/tmp"));
  // Only tempFolder differs when Create runs.
  const std::shared_ptr<CConfFileDiff> diff = CConfFileDiff::Create(m_area);
  // Reverting tempFolder afterwards keeps its item, and the flag changed after Create adds none.
  m_path.GetParam()->SetValue(CUtf8String("/tmp"));
  m_flag.GetParam()->SetValue(CUtf8String("true"));
  ASSERT_EQ(1u, diff->GetItems().size());
  EXPECT_EQ("tempFolder", diff->GetItems()[0].name);
  EXPECT_EQ("/tmp", diff->GetItems()[0].param->GetValue());
  // The copy points at the same parameters rather than copies of them.
  const CConfFileDiff copy = *diff;
  EXPECT_EQ(diff->GetItems()[0].param, copy.GetItems()[0].param);
}

TEST(JoinListItems, PutsTheSeparatorBetweenItemsOnly) {
  EXPECT_EQ("", JoinListItems({}, ','));
  EXPECT_EQ("a", JoinListItems({"a"}, ','));
  EXPECT_EQ("a,b", JoinListItems({"a", "b"}, ','));
  EXPECT_EQ("a,,b", JoinListItems({"a", "", "b"}, ','));
  // Two empty items still get exactly one separator between them.
  EXPECT_EQ(",", JoinListItems({"", ""}, ','));
  EXPECT_EQ("nfs;nfs3;nfs4", JoinListItems({"nfs", "nfs3", "nfs4"}, ';'));
}

TEST(LogWarning, WritesOneWarningOnTheConfigurationSection) {
  log_lines_t log;
  wdrcommonlib::conffile::LogWarning("Something is off.");
  EXPECT_EQ((std::vector<std::string>{"wdrcommon| WARN|Something is off."}), log.With("Something"));
}

}  // namespace
