// The process's configuration object and the agent id are made once per process, so each scenario runs
// in a forked child and reports what it saw as text. All of them use the build's system root: they hold
// the CTest lock of its etc/oskel (resource_lock.cmake), and put back the files they change there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "buildinfo/constants_storage.h"
#include "conffile/conf_file.h"
#include "conffile/conf_file_agent_id.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/write_file.h"
#include "text/guid.h"
#include "text/system_root.h"

namespace {

using wdrcommonlib::conffile::CConfFile;
using wdrcommonlib::conffile::GetConfFile;

// Sorted because directory iteration order is unspecified, so two listings of the same names
// compare equal.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Ends every line with a newline, so an empty list gives an empty string and expected texts can be
// written line by line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Keeps the regular files of the root's etc/oskel with their modes and puts them back at the end,
// removing whatever the test added there.
class CDefaultConfFileTest : public ::testing::Test {
 protected:
  // Takes the snapshot before the test runs: the sorted names, and the content and mode of each
  // regular file.
  void SetUp() override {
    if (util::system_root().empty()) GTEST_SKIP() << "would change the machine's own /etc/oskel";
    boost::filesystem::create_directories(m_folder);
    m_before = Entries(m_folder);
    for (const std::string& name : m_before) {
      const std::string path = m_folder + "/" + name;
      // symlink_status does not follow links, so a link is neither read nor rewritten; it is still
      // in the name list, so TearDown leaves it in place.
      if (boost::filesystem::is_regular_file(boost::filesystem::symlink_status(path))) {
        m_kept[name] = std::make_pair(read_file(path), mode_of(path));
      }
    }
    // Set only once the snapshot is complete. gtest runs TearDown even when SetUp skips, and
    // without this flag TearDown would delete every entry of the folder against an empty snapshot.
    m_guarding = true;
  }

  // Removes each entry that was not there at SetUp, then writes every kept file back with its old
  // content and mode, which also recreates a file the test deleted.
  void TearDown() override {
    if (!m_guarding) return;
    for (const std::string& name : Entries(m_folder)) {
      if (std::find(m_before.begin(), m_before.end(), name) == m_before.end()) {
        boost::filesystem::remove_all(m_folder + "/" + name);
      }
    }
    for (const auto& file : m_kept)
      write_file(m_folder + "/" + file.first, file.second.first, file.second.second);
  }

  const std::string m_path = GetConfigFilePath();
  const std::string m_folder = util::system_path("/etc/oskel");

 private:
  std::vector<std::string> m_before;
  std::map<std::string, std::pair<std::string, mode_t>> m_kept;
  bool m_guarding = false;
};

// Every other test here writes this path, which is the file the agent itself reads.
TEST_F(CDefaultConfFileTest, TheDefaultPathIsTheRootsEtcOskel) { EXPECT_EQ(m_folder + "/oskel.ini", m_path); }

TEST_F(CDefaultConfFileTest, WithoutAFileEveryDefaultHoldsAndNothingIsWritten) {
  ::unlink(m_path.c_str());
  // With the file removed above, the first load takes its no-file branch; this listing is the
  // baseline for checking that nothing gets written.
  const std::vector<std::string> before = Entries(m_folder);
  // The lambda runs in a forked child, so the process-wide configuration object starts fresh
  // there; only the returned text reaches the parent.
  const std::string seen = test_child::run_in_child([] {
    log_lines_t log;
    const auto first = GetConfFile(false);
    std::ostringstream out;
    out << Joined(log.With("wdrcommon|")) << "loaded " << first->IsLoaded() << "\n"
        << "logsFolder " << first->GetCore().logsFolder.Get() << "\n"
        << "logsMaxSize " << first->GetCore().logsMaxSize.Get() << "\n"
        << "logsMaxAgesNum " << first->GetCore().logsMaxAgesNum.Get() << "\n";
    // Capture starts after the first call, and the expected text has no lines after "same 1", so
    // the cached call logs nothing.
    log_lines_t again;
    const auto second = GetConfFile(false);
    out << "same " << (first == second) << "\n" << Joined(again.With(""));
    return out.str();
  });
  EXPECT_EQ("wdrcommon| File [" + m_path + "] does not exist, default settings will be used.\n" +
                "loaded 0\n"
                "logsFolder " +
                util::system_path("/var/log/oskel") +
                "\n"
                "logsMaxSize 15728640\n"
                "logsMaxAgesNum 10\n"
                "same 1\n",
            seen);
  // Same names as before, so loading the defaults created no file.
  EXPECT_EQ(before, Entries(m_folder));
}

TEST_F(CDefaultConfFileTest, AMalformedFileGivesAFreshDefaultObject) {
  // Written in the parent before the fork, so the child's first call loads /x from it.
  write_file(m_path, "[core]\nlogsFolder = /x\n", 0600);
  const std::string path = m_path;
  const std::string seen = test_child::run_in_child([path] {
    const auto earlier = GetConfFile(false);
    // Breaking the section header makes the forced reload below fail.
    write_file(path, "[core\nlogsFolder = /y\n", 0600);
    log_lines_t log;
    const auto current = GetConfFile(true);
    std::ostringstream out;
    const std::vector<std::string> errors = log.With("ERR |");
    out << "errors " << errors.size() << "\n"
        << (errors.empty() ? "" : errors.front()) << "\n"
        << "replaced " << (earlier != current) << "\n"
        << "earlier " << earlier->IsLoaded() << " " << earlier->GetCore().logsFolder.Get() << "\n"
        << "current " << current->IsLoaded() << " " << current->GetCore().logsFolder.Get() << "\n"
        << "kept " << (current == GetConfFile(false)) << "\n";
    return out.str();
  });
  EXPECT_EQ(
      "errors 1\n"
      "wdrcommon| ERR |Failed to read config file by default path [" +
          m_path +
          "].\n"
          "replaced 1\n"
          // The failed load left the earlier object unloaded, with the values it had.
          "earlier 0 /x\n"
          "current 0 " +
          util::system_path("/var/log/oskel") +
          "\n"
          "kept 1\n",
      seen);
}

TEST_F(CDefaultConfFileTest, AFirstLoadThatFailsStillGivesAnObject) {
  // The only section header is unclosed, so the very first load fails.
  write_file(m_path, "[core\n", 0600);
  const std::string seen = test_child::run_in_child([] {
    log_lines_t log;
    const auto conf = GetConfFile(false);
    std::ostringstream out;
    // The filter keeps only the failure line, whatever else the load logs.
    out << "loaded " << conf->IsLoaded() << "\n" << Joined(log.With("by default path"));
    return out.str();
  });
  EXPECT_EQ("loaded 0\nwdrcommon| ERR |Failed to read config file by default path [" + m_path + "].\n", seen);
}

TEST_F(CDefaultConfFileTest, AReloadKeepsTheSameObjectAndTheKeysTheFileNoLongerHolds) {
  write_file(m_path, "[core]\nlogsFolder = /a\nlogsMaxAgesNum = 3\n", 0600);
  const std::string path = m_path;
  const std::string seen = test_child::run_in_child([path] {
    const auto first = GetConfFile(false);
    // The new file drops logsFolder and changes logsMaxAgesNum.
    write_file(path, "[core]\nlogsMaxAgesNum = 4\n", 0600);
    log_lines_t unread;
    // Without a forced reload the cached object comes back and the changed file is not read, so
    // this call logs nothing.
    const auto cached = GetConfFile(false);
    const std::size_t linesWithoutReload = unread.With("").size();
    const auto reloaded = GetConfFile(true);
    std::ostringstream out;
    out << "lines without reload " << linesWithoutReload << "\n"
        << "same " << (first == cached && first == reloaded) << "\n"
        << reloaded->GetCore().logsFolder.Get() << " " << reloaded->GetCore().logsMaxAgesNum.Get() << "\n";
    return out.str();
  });
  EXPECT_EQ("lines without reload 0\nsame 1\n/a 4\n", seen);
}

TEST_F(CDefaultConfFileTest, SaveToDefaultPathWritesTheAgentsFile) {
  // A local object rather than the process's cached one, so this test runs in the parent with no
  // fork.
  CConfFile conf;
  conf.SetParamValue(CUtf8String("core"), CUtf8String("agentPath"), CUtf8String("/a"));
  conf.SaveToDefaultPath(1, 0);
  std::string header;
  for (const std::string& line : conf.GetHeaderLines()) header += "# " + line + "\n";
  // The file holds the header lines as "# " comments and a blank line, then the core section with
  // agentPath alone, preceded by its description as a comment line.
  EXPECT_EQ(header + "\n[core]\n# Path to oskelagent\nagentPath = /a\n\n", read_file(m_path));
  EXPECT_EQ(0600u, mode_of(m_path));
}

// Reuses the guard of etc/oskel from the fixture above and adds nothing.
class CDefaultConfFileAgentIdTest : public CDefaultConfFileTest {};

TEST_F(CDefaultConfFileAgentIdTest, TheIdIsReadFromTheFileTheConfigurationNames) {
  // The id file lives in a temporary folder; the configuration written to the default path names
  // it through agentIdFilePath.
  scoped_temp_dir_t dir;
  const std::string idFile = dir.file("agentid");
  write_file(idFile, "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}\n", 0644);
  write_file(m_path, "[core]\nagentIdFilePath = " + idFile + "\n", 0600);
  const std::string seen = test_child::run_in_child([] {
    // The first read in the child settles the id for that process.
    const std::string first = util::guid_to_string(wdrcommonlib::GetAgentId());
    // Kept for the process, whatever the configuration names later.
    GetConfFile(false)->SetParamValue(CUtf8String("core"), CUtf8String("agentIdFilePath"),
                                      CUtf8String("/none"));
    // The second read returns the same id although the configuration now names a different file.
    return first + " " + util::guid_to_string(wdrcommonlib::GetAgentId());
  });
  // The braces and trailing newline of the id file are not part of the text guid_to_string gives.
  EXPECT_EQ("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d 0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", seen);
}

}  // namespace
