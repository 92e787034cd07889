#include "options/registry_key.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/exc_base.h"
#include "logging/standard_sections.h"
#include "options/etc_config.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"

namespace {

class OptionsFile : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    const std::string path = dir_.file("OskelAgentConfig");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
  }
  std::string failure_of(const std::string& content) {
    try {
      lin::lin_etcconfig_t::Parse(write(content));
    } catch (const exc::exc_base_t& e) {
      return e.what();
    }
    return "no exception";
  }

  scoped_temp_dir_t dir_;
};

TEST_F(OptionsFile, LinesAreTrimmedAndNamesFoldedToLowerCase) {
  const auto config =
      lin::lin_etcconfig_t::Parse(write("AgentMaxLogSize = 16777216\r\n"
                                        "   # note\n"
                                        "\t\n"
                                        "   \n"
                                        "name = a # b\n"
                                        "eq==x\n"
                                        "=empty key\n"
                                        "blank =\n"));
  ASSERT_TRUE(config);
  struct Case {
    std::wstring name;
    std::wstring value;
  } cases[] = {
      {L"agentmaxlogsize", L"16777216"},
      {L"AGENTMAXLOGSIZE", L"16777216"},
      {L"name", L"a # b"},
      {L"eq", L"=x"},
      {L"", L"empty key"},
      {L"blank", L""},
  };
  for (const Case& c : cases) {
    std::wstring value = L"unchanged";
    EXPECT_TRUE(config->GetValue(c.name, value));
    EXPECT_EQ(c.value, value);
  }
  std::wstring value = L"unchanged";
  EXPECT_FALSE(config->GetValue(L"# note", value));
  EXPECT_EQ(L"unchanged", value);
}

TEST_F(OptionsFile, MalformedFilesAreRejectedWhole) {
  EXPECT_EQ("Option is duplicated at line 7: 'NAME=2'\n--tr:Failed to parse configuration file",
            failure_of("Name=1\n#\n\n#\n\n#\nNAME=2\n"));
  EXPECT_EQ("Incorrect string at line 3: 'justtext'\n--tr:Failed to parse configuration file",
            failure_of("a=1\nb=2\n  justtext \n"));
  // 3000 bytes are read as 2047 and 953: each piece is a line of its own.
  EXPECT_EQ(
      "Incorrect string at line 3: '" + std::string(953, 'v') + "'\n--tr:Failed to parse configuration file",
      failure_of("x=1\nk=" + std::string(2045, 'v') + std::string(953, 'v') + "\n"));
  const std::string bad_utf8 = failure_of("k=\xC3\n");
  EXPECT_EQ(0u, bad_utf8.find("Multibyte UTF8 string cannot be converted to unicode string."));
  EXPECT_EQ("\n--tr:Failed to parse configuration file", bad_utf8.substr(bad_utf8.rfind('\n')));
}

TEST_F(OptionsFile, MissingFileIsEmptyAndADirectoryFails) {
  EXPECT_FALSE(lin::lin_etcconfig_t::Parse(dir_.file("missing")));
  try {
    lin::lin_etcconfig_t::Parse(dir_.path());
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("Error reading file\n--tr:Failed to parse configuration file", e.what());
  }
}

TEST_F(OptionsFile, RegistryKeyReadsOrLeavesTheDefault) {
  const lin::registry_key_t key(write("AgentMaxLogSize = 16777216\nEmpty =\nWord = abc\nCount = 12x\n"));
  ASSERT_TRUE(key.IsOpen());
  int64_t size = -1;
  EXPECT_TRUE(key.GetInt64(L"AGENTMAXLOGSIZE", size));
  EXPECT_EQ(16777216, size);
  int64_t unchanged = -1;
  EXPECT_FALSE(key.GetInt64(L"Empty", unchanged));
  EXPECT_FALSE(key.GetInt64(L"Missing", unchanged));
  EXPECT_EQ(-1, unchanged);
  int32_t count = -1;
  EXPECT_TRUE(key.GetInt32(L"Empty", count));
  EXPECT_EQ(0, count);
  EXPECT_TRUE(key.GetInt32(L"Word", count));
  EXPECT_EQ(0, count);
  EXPECT_TRUE(key.GetInt32(L"Count", count));
  EXPECT_EQ(12, count);
}

TEST_F(OptionsFile, UnreadableOrMissingFileGivesAClosedKey) {
  for (const std::string& path : {dir_.file("missing"), write("broken\n")}) {
    const lin::registry_key_t key(path);
    EXPECT_FALSE(key.IsOpen()) << path;
    int64_t value = 9;
    EXPECT_FALSE(key.GetInt64(L"broken", value));
    EXPECT_EQ(9, value);
  }
}

TEST_F(OptionsFile, RegistryKeyLogsWhatItCouldNotRead) {
  const std::string broken = write("broken\n");
  std::ofstream(dir_.file("empty")) << "Empty =\n";
  std::string empty_failure;
  std::string thread_text = "n/a";
  try {
    uint64_t value = 0;
    lin::lin_etcconfig_t::Parse(dir_.file("empty"))->GetUInt64(L"Empty", value);
  } catch (const std::exception& e) {
    empty_failure = e.what();
    if (exc::get_exception_thread_id(e) != 0) {
      thread_text = util::thread_id_to_string(exc::get_exception_thread_id(e));
    }
  }
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");  // flushes what this process logged before
  receiver->records.clear();
  { const lin::registry_key_t key(broken); }
  const lin::registry_key_t key(dir_.file("empty"));
  int64_t value = 0;
  EXPECT_FALSE(key.GetInt64(L"Empty", value));
  log->set_receiver(logging::receiver_ptr_t());

  std::vector<std::string> expected{"         | " + broken + " was found.",
                                    "         | WARN|Unable to read configuration",
                                    "         | >>  |Incorrect string at line 1: 'broken'",
                                    "         | >>  |--tr:Failed to parse configuration file",
                                    "         | " + dir_.file("empty") + " was found.",
                                    "         | ERR |Unable to retrieve registry option 'Empty'"};
  for (const std::string& line : logging_test::split_lines(empty_failure)) {
    expected.push_back("         | >>  |" + line);
  }
  expected.push_back("         | >>  |An exception was thrown from thread [" + thread_text + "].");
  EXPECT_EQ(expected, logging_test::record_bodies(*receiver));
}

}  // namespace
