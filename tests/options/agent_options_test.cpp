/*
 * Tests CAgentOptions: its defaults, loading an options file, SetOption, the converting getters
 * and the log lines each of these writes. option_rows reads the documented table from a CSV file
 * through split_csv_line. option_readers builds one reader per option from the option list header,
 * so each default can be compared with the table text that text_of produces. The AgentOptionsFile
 * fixture writes content to a temporary options file, loads it and collects the log lines the load
 * wrote. The last tests load values into the process-wide Instance and check that the buffer
 * reader and the POSIX file obey them. instance_defaults_back_t puts those values back for later
 * tests.
 */
#include "options/agent_options.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/optional/optional_io.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "perf/file_io_perf_flags.h"
#include "posix/posix_file.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/system_root.h"
#include "text/unicode_to_utf8.h"

namespace {

// One row of the options table as the documentation gives it (tests/options/data).
struct option_row_t {
  // The row number as text. It is empty for options the file test does not set.
  std::string row;
  std::string name;
  std::string type;
  std::string default_value;
  std::string label;
};

// Splits one CSV line, keeping commas inside quotes and turning a doubled quote into one quote.
// Example: a,"b,""c""" gives a and b,"c". An empty line gives one empty cell, and a carriage
// return is kept as an ordinary character.
std::vector<std::string> split_csv_line(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

std::vector<option_row_t> option_rows() {
  // The first line is a header and is skipped. Every other line must have exactly five cells or
  // the read throws. If the file cannot be opened, no rows come back, and the test's row-count
  // check then fails.
  std::ifstream in(std::string(OSKEL_TEST_DATA_DIR) + "/agent_option_rows.csv");
  std::vector<option_row_t> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split_csv_line(line);
    if (cells.size() != 5) throw std::runtime_error("bad CSV line: " + line);
    rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
  }
  return rows;
}

// Values as the table writes its defaults.
std::string text_of(bool value) { return value ? "true" : "false"; }
// Each overload writes a value the way the table's default column does: empty strings become
// "empty", unset optionals become "unset", and sets and lists show only whether they are empty.
std::string text_of(int32_t value) { return std::to_string(value); }
std::string text_of(uint32_t value) { return std::to_string(value); }
std::string text_of(uint64_t value) { return std::to_string(value); }
std::string text_of(const std::string& value) { return value.empty() ? "empty" : value; }
template <typename T>
std::string text_of(const boost::optional<T>& value) {
  return value ? text_of(*value) : "unset";
}
template <typename T>
std::string text_of(const std::set<T>& value) {
  return value.empty() ? "empty" : "not empty";
}
template <typename T>
std::string text_of(const std::vector<T>& value) {
  return value.empty() ? "empty" : "not empty";
}

using reader_t = std::function<std::string(const CAgentOptions&)>;

// How each option's value is seen from outside: its getter, or for the options read only through a
// converting accessor, the accessor's result taken back to the option's unit.
std::map<std::string, reader_t> option_readers() {
  // The option list header expands OSKEL_AGENT_OPTION once per option. Getter kind value or cref
  // adds a reader that calls Get plus the option's name, and kind none adds nothing. The REREAD
  // and STEP entries expand to nothing here.
  std::map<std::string, reader_t> readers = {
#define OSKEL_AGENT_OPTION_READER_value(Name) \
  {#Name, [](const CAgentOptions& o) { return text_of(o.Get##Name()); }},
#define OSKEL_AGENT_OPTION_READER_cref(Name) OSKEL_AGENT_OPTION_READER_value(Name)
#define OSKEL_AGENT_OPTION_READER_none(Name)
#define OSKEL_AGENT_OPTION(read, getter, type, Name, default_value, label) \
  OSKEL_AGENT_OPTION_READER_##getter(Name)
#define OSKEL_AGENT_OPTION_REREAD(Name)
#define OSKEL_AGENT_OPTION_STEP(Step)
#include "options/agent_option_list.h"
#undef OSKEL_AGENT_OPTION
#undef OSKEL_AGENT_OPTION_REREAD
#undef OSKEL_AGENT_OPTION_STEP
  };
  // These options have no getter in their own unit, so the accessor's result is converted back.
  // Example: the default 300000 ms becomes 300 seconds, a ratio of 0.45 becomes 45 percent, 524288
  // bytes become 512 KB, and 67108864 bytes become 64 MB.
  readers["RepoBusyTimeoutSec"] = [](const CAgentOptions& o) {
    return text_of(o.GetRepoBusyTimeoutMs() / 1000);
  };
  readers["MtaThreadMaxIdleDays"] = [](const CAgentOptions& o) {
    return text_of(o.GetMtaThreadMaxIdleMs() / 86400000u);
  };
  readers["ThrottlingAsyncSyncPercent"] = [](const CAgentOptions& o) {
    return text_of(static_cast<int32_t>(std::lround(o.GetThrottlingAsyncSyncRatio() * 100)));
  };
  readers["ThrottlingMaxPercent"] = [](const CAgentOptions& o) {
    return text_of(static_cast<int32_t>(std::lround(o.GetThrottlingMaxRatio() * 100)));
  };
  readers["SharedMemBufferSizeKb"] = [](const CAgentOptions& o) {
    return text_of(o.GetSharedMemBufferSize() / 1024);
  };
  readers["ReFSFileGrowthSizeMB"] = [](const CAgentOptions& o) {
    return text_of(o.GetReFSFileGrowthSize() / 1048576);
  };
  // The override is held as a wide string, so it is turned into UTF-8 before comparing with the
  // table.
  readers["TempFolderOverride"] = [](const CAgentOptions& o) {
    return text_of(util::unicode_to_utf8(o.GetTempFolderOverride()));
  };
  return readers;
}

// The lines a test wrote to the log, without time and thread.
std::vector<std::string> bodies(const log_lines_t& lines) { return lines.With(""); }

class AgentOptionsFile : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    // The same file name is used on each call. Truncating it means a load sees only this call's
    // content, and binary mode keeps the newlines as written.
    const std::string path = dir_.file("OskelAgentConfig");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }
  void load(CAgentOptions& options, const std::string& content) { options.Load(write(content)); }
  // The same, returning the lines the load wrote ("<file> was found." left out).
  std::vector<std::string> load_lines(CAgentOptions& options, const std::string& content) {
    // Capture starts before the load, so the load's own lines are included.
    log_lines_t lines;
    load(options, content);
    std::vector<std::string> written;
    for (const std::string& line : bodies(lines)) {
      if (line.find(" was found.") == std::string::npos) written.push_back(line);
    }
    return written;
  }

  scoped_temp_dir_t dir_;
};

// Every captured body line starts with this prefix. inner adds two more spaces for the indented
// line logged per option.
const char kSection[] = "         | ";
std::string inner(const std::string& text) { return std::string(kSection) + "  " + text; }

TEST(AgentOptions, EveryOptionStartsAtTheDocumentedDefault) {
  const std::vector<option_row_t> rows = option_rows();
  // The table must have exactly 300 rows. Each reader that matches a row is erased, so any reader
  // left at the end is an option the table lacks.
  ASSERT_EQ(300u, rows.size());
  std::map<std::string, reader_t> readers = option_readers();
  const CAgentOptions options;
  for (const option_row_t& row : rows) {
    if (row.name == "StgOversizeGbLimit") {
      // No member of its own: a value found lands in StgOversizeMbLimit.
      EXPECT_EQ("none", row.default_value);
      continue;
    }
    const auto reader = readers.find(row.name);
    ASSERT_NE(readers.end(), reader) << "no getter for row " << row.row << " " << row.name;
    EXPECT_EQ(row.default_value, reader->second(options)) << "row " << row.row << " " << row.name;
    readers.erase(reader);
  }
  EXPECT_TRUE(readers.empty()) << "an option the table does not have: " << readers.begin()->first;
}

TEST(AgentOptions, FixedTextsAndSetters) {
  CAgentOptions options;
  EXPECT_EQ(L"SOFTWARE\\Oskel\\Oskel Harborline Server", options.GetRegistryRoot());
  EXPECT_EQ(L"SOFTWARE\\Oskel\\Oskel Mount Service", options.GetMountServiceKeyPath());
  EXPECT_EQ(L"InstallationPath", options.GetMountServicePathValueName());
  options.SetRegistryRoot(L"root");
  options.SetMountServiceKeyPath(L"key");
  options.SetMountServicePathValueName(L"value");
  options.SetTerminateAfterPipelineTimeouts(3);
  EXPECT_EQ(L"root", options.GetRegistryRoot());
  EXPECT_EQ(L"key", options.GetMountServiceKeyPath());
  EXPECT_EQ(L"value", options.GetMountServicePathValueName());
  EXPECT_EQ(3, options.GetTerminateAfterPipelineTimeouts());
  // With no load, the two ratios are 0.45 and 0.9, matching the 45 and 90 percent in the table.
  EXPECT_NEAR(0.45, options.GetThrottlingAsyncSyncRatio(), 1e-12);
  EXPECT_NEAR(0.9, options.GetThrottlingMaxRatio(), 1e-12);
  EXPECT_FALSE(options.IsDataMoverLegacyIOMode());
  EXPECT_EQ(util::system_path("/etc/OskelAgentConfig"), options.GetOptionsFilePath());
}

TEST_F(AgentOptionsFile, ConvertingGettersSaturateInsteadOfWrapping) {
  CAgentOptions options;
  EXPECT_EQ(300000, options.GetRepoBusyTimeoutMs());
  EXPECT_EQ(524288u, options.GetSharedMemBufferSize());
  EXPECT_EQ(67108864u, options.GetReFSFileGrowthSize());
  // Each value overflows when converted. 3000000 s times 1000 passes INT32_MAX, so it becomes
  // 2147483647 ms. 4194304 KB times 1024 is 2^32, one past UINT32_MAX. The largest uint64 in MB
  // cannot be multiplied by 1048576, so it stays at the uint64 maximum.
  load(options,
       "RepoBusyTimeoutSec=3000000\nSharedMemBufferSizeKb=4194304\nReFSFileGrowthSizeMB="
       "18446744073709551615\n");
  EXPECT_EQ(2147483647, options.GetRepoBusyTimeoutMs());
  EXPECT_EQ(4294967295u, options.GetSharedMemBufferSize());
  EXPECT_EQ(18446744073709551615u, options.GetReFSFileGrowthSize());
}

TEST_F(AgentOptionsFile, IdleTimeIsCappedAtTwentyFourDays) {
  struct Case {
    const char* days;
    uint32_t expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"14", 1209600000u, {}},
      {"24", 2073600000u, {}},
      {"25",
       2073600000u,
       {std::string(kSection) +
        "WARN|MtaThreadMaxIdleDays cannot be bigger then 24. MtaThreadMaxIdleDays value: 25"}},
      {"-1", 0u, {}},
  };
  for (const Case& c : cases) {
    CAgentOptions options;
    load(options, std::string("MtaThreadMaxIdleDays=") + c.days + "\n");
    // Capture starts only after the load, so the warning a case expects comes from the getter call
    // below.
    log_lines_t lines;
    EXPECT_EQ(c.expected, options.GetMtaThreadMaxIdleMs()) << c.days;
    EXPECT_EQ(c.warnings, lines.With("MtaThreadMaxIdleDays cannot")) << c.days;
  }
}

// Sets an environment variable for one scope and puts the old value back.
class scoped_env_t {
 public:
  // The old value is saved only if the variable exists, so the destructor either restores it or
  // removes the variable again. A null value unsets the variable for the scope.
  scoped_env_t(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) m_old = std::string(old);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~scoped_env_t() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  boost::optional<std::string> m_old;
};

TEST(AgentOptions, TempDirectoryFollowsTmpdir) {
  const CAgentOptions options;
  {
    scoped_env_t tmpdir("TMPDIR", "/var/tmp");
    // The directory comes back with a trailing slash. An unset or empty TMPDIR falls back to
    // /tmp/.
    EXPECT_EQ(L"/var/tmp/", options.GetTempDirectory());
  }
  {
    scoped_env_t tmpdir("TMPDIR", nullptr);
    EXPECT_EQ(L"/tmp/", options.GetTempDirectory());
  }
  {
    scoped_env_t tmpdir("TMPDIR", "");
    EXPECT_EQ(L"/tmp/", options.GetTempDirectory());
  }
}

TEST_F(AgentOptionsFile, LoadingAFileThatSetsEveryRowLogsEachValueInRowOrder) {
  const std::vector<option_row_t> rows = option_rows();
  std::string content;
  // Expected log: one "Loading options." line, then one line per set row in table order. That line
  // is the row's label with the value, or a Non-default option line when the row has no label.
  std::vector<std::string> expected = {std::string(kSection) + "Loading options."};
  auto plain = [](const std::string& name, const std::string& value) {
    return inner("Non-default option '" + name + "': " + value);
  };
  for (const option_row_t& row : rows) {
    if (row.row.empty()) continue;  // options the file does not set
    std::string value = "1000";
    std::string shown = "1000";
    // Bools are written as "yes" and logged as 1. The set text "0x10,5" mixes hex and decimal and
    // is stored as {5, 16}. The list is separated by spaces.
    if (row.type == "bool" || row.type == "optional bool") {
      value = "yes";
      shown = "1";
    } else if (row.type == "text") {
      value = shown = "text of " + row.name;
    } else if (row.type == "set of uint32") {
      value = shown = "0x10,5";
    } else if (row.type == "list of int64") {
      value = shown = "7 8";
    }
    content += row.name + " = " + value + "\n";
    if (row.name == "StgOversizeGbLimit") {
      // Read only where StgOversizeMbLimit is absent.
    } else if (row.name == "ObjectStorageTlsRevocationCheckProxyPassword") {
      // The password row logs only its name, never its value.
      expected.push_back(inner("Non-default option '" + row.name + "'"));
    } else if (!row.label.empty()) {
      expected.push_back(inner(row.label + ": " + shown));
    } else {
      expected.push_back(plain(row.name, shown));
    }
    // Right after rows 198 and 225 the load writes one more Non-default line, naming another
    // option with the same 1000.
    if (row.row == "198") expected.push_back(plain("IRReadCachePerDiskMB", "1000"));
    if (row.row == "225") expected.push_back(plain("MetadataSingleFileSizeLimit", "1000"));
  }
  content += "StgAsyncRead = 1\n";
  expected.push_back(plain("StgAsyncRead", "1"));
  // An option the agent no longer supports is logged as set, then with a second line saying it has
  // no effect.
  expected.push_back(inner("Unsupported option will not take any effect: 'StgAsyncRead'"));

  CAgentOptions options;
  EXPECT_EQ(expected, load_lines(options, content));
  EXPECT_EQ(1000u, options.GetPerfBufSize());
  EXPECT_EQ(1000u, options.GetBufReaderMaxDataSize());
  EXPECT_TRUE(options.GetCollectRestoreStat());
  EXPECT_EQ("text of VddkConfigPath", options.GetVddkConfigPath());
  // StgOversizeMbLimit keeps the 1000 it was given because the Mb row is present, so the Gb row is
  // ignored. MaxUploadStopTimeoutMs, SrvSessionConnAwaitTimeoutMs and EndpointResolvePreference
  // keep their defaults even though 1000 was logged for them.
  EXPECT_EQ(1000, options.GetStgOversizeMbLimit());
  EXPECT_EQ(10000, options.GetMaxUploadStopTimeoutMs());
  EXPECT_EQ(600000, options.GetSrvSessionConnAwaitTimeoutMs());
  EXPECT_EQ(boost::optional<uint32_t>(1000), options.GetWaitForSequenceReaderCreationSec());
  EXPECT_EQ(boost::optional<int32_t>(1000), options.GetMaxPendingBlocksToDelete());
  EXPECT_TRUE(options.IsDataMoverLegacyIOMode());
  EXPECT_EQ((std::set<uint32_t>{5, 16}), options.GetFbReparseTagSyncAsTarget());
  EXPECT_EQ((std::vector<int64_t>{7, 8}), options.GetAsyncReadAdditionalFileSystems());
  EXPECT_EQ(0u, options.GetEndpointResolvePreference());
  EXPECT_EQ(1000u, options.GetCloudStgCompressionSplitThreshold());
  EXPECT_EQ("text of ObjectStorageTlsRevocationCheckProxyPassword",
            options.GetObjectStorageTlsRevocationCheckProxyPassword());
}

// Each case loads one small file, compares the lines after "Loading options." and reads one stored
// value. The cases cover Gb converted to Mb (2 gives 2048, 3000000 saturates at INT32_MAX), Mb
// winning over Gb, values that are logged but not stored, and a compression threshold where 255
// and 1879048193 are rejected but 256 is kept. A non-numeric MetadataSingleFileSizeLimit keeps its
// default.
TEST_F(AgentOptionsFile, SpecialRows) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;  // after "Loading options."
    std::function<std::string(const CAgentOptions&)> read;
    std::string stored;
  } cases[] = {
      {"StgOversizeGbLimit=2\n",
       {inner("Non-default option 'StgOversizeGbLimit': 2")},
       [](const CAgentOptions& o) { return text_of(o.GetStgOversizeMbLimit()); },
       "2048"},
      {"StgOversizeMbLimit=100\nStgOversizeGbLimit=2\n",
       {inner("Non-default option 'StgOversizeMbLimit': 100")},
       [](const CAgentOptions& o) { return text_of(o.GetStgOversizeMbLimit()); },
       "100"},
      {"StgOversizeGbLimit=3000000\n",
       {inner("Non-default option 'StgOversizeGbLimit': 3000000")},
       [](const CAgentOptions& o) { return text_of(o.GetStgOversizeMbLimit()); },
       "2147483647"},
      {"MaxUploadStopTimeoutMs=5000\n",
       {inner("MAX UPLOAD TIMEOUT (ms): 5000")},
       [](const CAgentOptions& o) { return text_of(o.GetMaxUploadStopTimeoutMs()); },
       "10000"},
      {"SrvSessionConnAwaitTimeoutMs=abc\n",
       {inner("SERVER SESSIONS AWAIT TIMEOUT (ms): 0")},
       [](const CAgentOptions& o) { return text_of(o.GetSrvSessionConnAwaitTimeoutMs()); },
       "600000"},
      {"EndpointResolvePreference=3\n",
       {inner("IP resolving preference: 3")},
       [](const CAgentOptions& o) { return text_of(o.GetEndpointResolvePreference()); },
       "0"},
      {"EndpointResolvePreference=2\n",
       {inner("IP resolving preference: 2")},
       [](const CAgentOptions& o) { return text_of(o.GetEndpointResolvePreference()); },
       "2"},
      {"CloudStgCompressionSplitThreshold=255\n",
       {inner("Non-default option 'CloudStgCompressionSplitThreshold': 255"),
        std::string(kSection) + "WARN|Invalid registry option value CloudStgCompressionSplitThreshold: 255. "
                                "Default value will be used."},
       [](const CAgentOptions& o) { return text_of(o.GetCloudStgCompressionSplitThreshold()); },
       "1879048192"},
      {"CloudStgCompressionSplitThreshold=1879048193\n",
       {inner("Non-default option 'CloudStgCompressionSplitThreshold': 1879048193"),
        std::string(kSection) + "WARN|Invalid registry option value CloudStgCompressionSplitThreshold: "
                                "1879048193. Default value will be used."},
       [](const CAgentOptions& o) { return text_of(o.GetCloudStgCompressionSplitThreshold()); },
       "1879048192"},
      {"CloudStgCompressionSplitThreshold=256\n",
       {inner("Non-default option 'CloudStgCompressionSplitThreshold': 256")},
       [](const CAgentOptions& o) { return text_of(o.GetCloudStgCompressionSplitThreshold()); },
       "256"},
      {"IRReadCachePerDiskMB=9\n",
       {inner("Restore cache size, MB: 9"), inner("Non-default option 'IRReadCachePerDiskMB': 9")},
       [](const CAgentOptions& o) { return text_of(o.GetIRReadCachePerDiskMB()); },
       "9"},
      {"AsyncReadAdditionalFileSystems=1,2\n",
       {inner("Non-default option 'AsyncReadAdditionalFileSystems': 1,2")},
       [](const CAgentOptions& o) { return std::to_string(o.GetAsyncReadAdditionalFileSystems().size()); },
       "1"},
      {"PerfBufSize=1024\nMetadataSingleFileSizeLimit=x\n",
       {inner("Non-default option 'PerfBufSize': 1024")},
       [](const CAgentOptions& o) { return text_of(o.GetMetadataSingleFileSizeLimit()); },
       "4294962176"},
  };
  for (const Case& c : cases) {
    CAgentOptions options;
    std::vector<std::string> lines = load_lines(options, c.content);
    // A 64-bit value without digits is logged by the options file's reader; only this step's lines count.
    std::vector<std::string> own;
    for (const std::string& line : lines) {
      // Lines with "Unable to retrieve" or ">>" are dropped because they come from the file
      // reader's own handling of a value without digits.
      if (line.find("Unable to retrieve") == std::string::npos && line.find(">>") == std::string::npos) {
        own.push_back(line);
      }
    }
    std::vector<std::string> expected = {std::string(kSection) + "Loading options."};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(expected, own) << c.content;
    EXPECT_EQ(c.stored, c.read(options)) << c.content;
  }
}

TEST_F(AgentOptionsFile, ReparseTagSetsAreParsedAndReplacedOnEveryLoad) {
  CAgentOptions options;
  // A set is separated by commas and takes hex with either 0x or 0X. In "1,,2" the empty item
  // becomes 4294967295.
  load(options, "FbReparseTagSyncAsReparse=0x10,5,0X20\nFbReparseTagSyncAsTarget=1,,2\n");
  EXPECT_EQ((std::set<uint32_t>{5, 16, 32}), options.GetFbReparseTagSyncAsReparse());
  EXPECT_EQ((std::set<uint32_t>{1, 2, 4294967295u}), options.GetFbReparseTagSyncAsTarget());
  // Loading a file without the option empties the set. Values from an earlier load do not survive.
  load(options, "PerfBufSize=1\n");
  EXPECT_TRUE(options.GetFbReparseTagSyncAsReparse().empty());

  struct Case {
    const char* text;
    std::set<uint32_t> expected;
  } cases[] = {
      {"", {}},
      {"abc", {0}},
      {" 7", {7}},
      {"12x", {12}},
      {"-1", {4294967295u}},
      {"99999999999", {4294967295u}},
      {"0x", {4294967295u}},
      {"3,3", {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, CAgentOptions::ParseUIntSet(c.text)) << c.text;
}

TEST_F(AgentOptionsFile, MissingOrBrokenFileWritesOnlyTheTrace) {
  CAgentOptions options;
  {
    log_lines_t lines;
    options.Load(dir_.file("missing"));
    // A missing file writes only the opening line, with no warning.
    EXPECT_EQ(std::vector<std::string>{std::string(kSection) + "Loading options."}, bodies(lines));
  }
  EXPECT_EQ(
      (std::vector<std::string>{std::string(kSection) + "Loading options.",
                                std::string(kSection) + "WARN|Unable to read configuration",
                                std::string(kSection) + ">>  |Incorrect string at line 2: 'broken'",
                                std::string(kSection) + ">>  |--tr:Failed to parse configuration file"}),
      load_lines(options, "PerfBufSize=1\nbroken\n"));
  EXPECT_EQ(20971520u, options.GetPerfBufSize());
}

TEST_F(AgentOptionsFile, PasswordValueNeverReachesTheLog) {
  CAgentOptions options;
  log_lines_t lines;
  load(options, "ObjectStorageTlsRevocationCheckProxyPassword=s3cr3t\n");
  // SetOption finds the option whatever the letter case and logs the value as *** or, when empty,
  // as <empty>.
  options.SetOption("OBJECTSTORAGETLSREVOCATIONCHECKPROXYPASSWORD", "s3cr3t");
  options.SetOption("objectStorageTlsRevocationCheckProxyPassword", "");
  load(options,
       "ObjectStorageTlsRevocationCheckProxyPassword=s3cr3t\nobjectstoragetlsrevocationcheckproxypassword="
       "s3cr3t\n");
  std::vector<std::string> written;
  for (const std::string& line : bodies(lines)) {
    if (line.find(" was found.") == std::string::npos) written.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{
                std::string(kSection) + "Loading options.",
                inner("Non-default option 'ObjectStorageTlsRevocationCheckProxyPassword'"),
                std::string(kSection) + "Defined non-default option value : option "
                                        "'OBJECTSTORAGETLSREVOCATIONCHECKPROXYPASSWORD', value '***'.",
                std::string(kSection) + "ObjectStorageTlsRevocationCheckProxyPassword: ***",
                std::string(kSection) + "Defined non-default option value : option "
                                        "'objectStorageTlsRevocationCheckProxyPassword', value '<empty>'.",
                std::string(kSection) + "ObjectStorageTlsRevocationCheckProxyPassword: <empty>",
                std::string(kSection) + "Loading options.",
                std::string(kSection) + "WARN|Unable to read configuration",
                std::string(kSection) +
                    ">>  |Option is duplicated at line 2: 'objectstoragetlsrevocationcheckproxypassword'",
                std::string(kSection) + ">>  |--tr:Failed to parse configuration file",
            }),
            written);
  // The secret must appear in no captured line, including lines about parse failures.
  EXPECT_TRUE(lines.With("s3cr3t").empty());
}

TEST(AgentOptions, SetOptionConvertsStoresAndLogs) {
  struct Case {
    const char* name;
    const char* value;
    std::vector<std::string> lines;  // after the "Defined non-default option value" line
    std::function<std::string(const CAgentOptions&)> read;
    std::string stored;
  } cases[] = {
      {"s3fipsmode",
       "TRUE",
       {"S3FipsMode: TRUE"},
       [](const CAgentOptions& o) { return text_of(o.GetS3FipsMode()); },
       "true"},
      {"RepoBusyTimeoutSec",
       "4294967297",
       {"Repository busy timeout, seconds: '2147483647'."},
       [](const CAgentOptions& o) { return text_of(o.GetRepoBusyTimeoutMs()); },
       "2147483647"},
      {"RepoBusyTimeoutSec",
       "-5",
       {"Repository busy timeout, seconds: '-5'."},
       [](const CAgentOptions& o) { return text_of(o.GetRepoBusyTimeoutMs()); },
       "-5000"},
      {"VddkGlobalUuidPatch",
       "x",
       {"VddkUuidInitPatch: enabled"},
       [](const CAgentOptions& o) { return text_of(o.GetVddkGlobalUuidPatch()); },
       "true"},
      {"VddkVmSearchPatch",
       "0",
       {"VDDK VmSearch patch: disabled"},
       [](const CAgentOptions& o) { return text_of(o.GetVddkVmSearchPatch()); },
       "false"},
      {"CollectBackupStat",
       "true",
       {"Perflog: collecting backup statistics: enabled."},
       [](const CAgentOptions& o) { return text_of(o.GetCollectBackupStat()); },
       "true"},
      {"CollectBackupStat",
       "false",
       {},
       [](const CAgentOptions& o) { return text_of(o.GetCollectBackupStat()); },
       "false"},
      {"StgOversizeGbLimit",
       "3",
       {"Storage oversize limit: '3072' MiB."},
       [](const CAgentOptions& o) { return text_of(o.GetStgOversizeMbLimit()); },
       "3072"},
      {"StgOversizeGbLimit",
       "3000000",
       {"Storage oversize limit: '2147483647' MiB."},
       [](const CAgentOptions& o) { return text_of(o.GetStgOversizeMbLimit()); },
       "2147483647"},
      {"S3MultipartUploadMinParts",
       "abc",
       {"S3MultipartUploadMinParts: abc"},
       [](const CAgentOptions& o) { return text_of(o.GetS3MultipartUploadMinParts()); },
       "0"},
      {"FsAwareItemToDeleteMinSize",
       "12 bytes",
       {"FsAware file size limit: 12 bytes"},
       [](const CAgentOptions& o) { return text_of(o.GetFsAwareItemToDeleteMinSize()); },
       "12"},
      {"MaxImmutabilitySec",
       "99",
       {"MaxImmutabilitySec: 99"},
       [](const CAgentOptions& o) { return text_of(o.GetMaxImmutabilitySec()); },
       "99"},
      {"NetworkIdleTimeout",
       "48",
       {"Traffic control timeout, hours: '48'."},
       [](const CAgentOptions& o) { return text_of(o.GetNetworkIdleTimeout()); },
       "48"},
      {"ObjectStorageTlsRevocationCrlLiveHours",
       "12",
       {"ObjectStorageTlsRevocationCrlLiveHours: 12"},
       [](const CAgentOptions& o) { return text_of(o.GetObjectStorageTlsRevocationCrlLiveHours()); },
       "12"},
      {"ObjectStorageTLSRevocationCheck",
       "false",
       {"ObjectStorageTLSRevocationCheck: false"},
       [](const CAgentOptions& o) { return text_of(o.GetObjectStorageTLSRevocationCheck()); },
       "false"},
      {"Foo",
       "1",
       {"WARN|Unknown agent option: 'Foo'."},
       [](const CAgentOptions& o) { return text_of(o.GetPerfBufSize()); },
       "20971520"},
  };
  for (const Case& c : cases) {
    CAgentOptions options;
    log_lines_t lines;
    options.SetOption(c.name, c.value);
    std::vector<std::string> expected = {std::string(kSection) +
                                         "Defined non-default option value : option '" + c.name +
                                         "', value '" + c.value + "'."};
    for (const std::string& line : c.lines) expected.push_back(kSection + line);
    EXPECT_EQ(expected, bodies(lines)) << c.name << " " << c.value;
    EXPECT_EQ(c.stored, c.read(options)) << c.name << " " << c.value;
  }
}

TEST(AgentOptions, SetOptionWithoutANumberThrowsAndStoresNothing) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;
  } cases[] = {
      {"RepoBusyTimeoutSec", "abc", "Cannot convert string value to signed integer. Given string: [abc]."},
      {"StgOversizeGbLimit", "", "Cannot convert string value to signed integer. Given string: []."},
      {"MinImmutabilitySec", "x1", "Cannot convert string value to unsigned integer. Given string: [x1]."},
  };
  for (const Case& c : cases) {
    CAgentOptions options;
    try {
      options.SetOption(c.name, c.value);
      ADD_FAILURE() << "no exception for " << c.name;
    } catch (const std::exception& e) {
      EXPECT_STREQ(c.message, e.what());
    }
    EXPECT_EQ(300000, options.GetRepoBusyTimeoutMs());
    EXPECT_EQ(15728640, options.GetStgOversizeMbLimit());
    EXPECT_EQ(2100u, options.GetMinImmutabilitySec());
  }
}

// How many more calls of write_failing_with_eio fail before writes reach the real write(2). Each
// failure uses up one.
int g_eio_left = 0;

// write(2), failing with EIO while failures are left.
ssize_t write_failing_with_eio(int fd, const void* data, size_t size) {
  if (g_eio_left > 0) {
    --g_eio_left;
    errno = EIO;
    return -1;
  }
  return ::write(fd, data, size);
}

TEST(AgentOptions, DefaultsAreTheOnesTheLowerLayersUseWithoutIt) {
  EXPECT_EQ(cnt::CBufReader::kDefaultMaxDataSize, CAgentOptions::Instance().GetBufReaderMaxDataSize());
  // The buffer reader's default maximum is 524288000 bytes.
  EXPECT_EQ(524288000u, CAgentOptions::Instance().GetBufReaderMaxDataSize());
  EXPECT_EQ(posix::posix_file_t::kDefaultWriteRetryCount,
            CAgentOptions::Instance().GetPosixFileWriteRetryCount());
  EXPECT_EQ(CFileIoPerfFlags::kDefaultMaxRwFlushCntr, CAgentOptions::Instance().GetMaxRwFlushCntr());
}

// Sets options of the process's object as the agent does: through an options file.
void load_into_instance(const std::string& content) {
  // The temporary directory is removed when this function returns, so Load must be done with the
  // file before then.
  scoped_temp_dir_t dir;
  const std::string path = dir.file("OskelAgentConfig");
  std::ofstream(path, std::ios::binary) << content;
  CAgentOptions::Instance().Load(path);
}

// Puts the options the tests below set back to their defaults, for the tests that run after them in
// the same process.
class instance_defaults_back_t {
 public:
  instance_defaults_back_t() = default;
  instance_defaults_back_t(const instance_defaults_back_t&) = delete;
  instance_defaults_back_t& operator=(const instance_defaults_back_t&) = delete;
  ~instance_defaults_back_t() {
    // Both options are written out explicitly, so their values return to defaults even if another
    // test changed them.
    load_into_instance(
        "BufReaderMaxDataSize=" + std::to_string(cnt::CBufReader::kDefaultMaxDataSize) +
        "\nPosixFileWriteRetryCount=" + std::to_string(posix::posix_file_t::kDefaultWriteRetryCount) + "\n");
  }
};

TEST(AgentOptions, TheBufferReaderTakesItsMaximumFromTheOptions) {
  const instance_defaults_back_t defaults_back;
  load_into_instance("BufReaderMaxDataSize=8\n");
  cnt::CBufWriter writer;
  // With a maximum of 8, the 8-character string reads back but the 9-character one is rejected
  // with its length in the message.
  writer.WriteString(std::string(8, 'a'));
  writer.WriteString(std::string(9, 'b'));
  cnt::CBufReader reader(writer.GetBuffer());
  EXPECT_EQ(std::string(8, 'a'), reader.ReadString());
  EXPECT_EQ("Invalid length of the string '9'.\n--tr:Failed to extract multi-byte string from buffer .",
            what_of([&] { reader.ReadString(); }));
}

TEST(AgentOptions, ThePosixFileRetriesAFailedWriteAsOftenAsTheOptionsSay) {
  const instance_defaults_back_t defaults_back;
  scoped_temp_dir_t dir;
  load_into_instance("PosixFileWriteRetryCount=2\n");
  // File writes now go through the failing function. The previous write call is saved so it can be
  // put back before the file closes.
  const posix::detail::write_call_t previous = posix::detail::set_write_call(&write_failing_with_eio);
  const posix::posix_file_ptr_t file = posix::posix_file_t::Create(dir.file("f"), 0);
  // With a retry count of 2, two EIO failures are retried and the write succeeds. Three failures
  // exhaust the retries and throw.
  g_eio_left = 2;
  file->Write(3, "abc");
  g_eio_left = 3;
  EXPECT_EQ(std::string(strerror(EIO)) + "\nPOSIX: Failed to write data to the file [" + dir.file("f") + "].",
            what_of([&] { file->Write(3, "def"); }));
  posix::detail::set_write_call(previous);
  file->close();
  // Only the write that succeeded reached the file.
  EXPECT_EQ("abc", read_file(dir.file("f")));
}

}  // namespace
