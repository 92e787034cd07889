/*
 * Exercises CConfFile end to end against real files in a temporary directory: the defaults and
 * header of a fresh object, Save under its modes and flags, Load of files written with older group
 * and key names, which triggers a backup to ".bak" and a rewrite, matching of names without regard
 * to case, masking of secrets in the log, the agent options that Load sets, and the errors raised
 * by failed loads, saves and invalid values. ParseSaved turns a saved file into header lines,
 * section names in order, and a multiset of text blocks per section, because keys inside a section
 * are not written in a fixed order. log_lines_t captures log output while it is alive, so each
 * test creates it just before the calls whose logging it checks.
 */
#include "conffile/conf_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conffile/conf_file_keys.h"
#include "options/agent_options.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "support/write_file.h"
#include "text/system_root.h"

namespace {

using wdrcommonlib::conffile::CConfFile;

// std::getline drops the final newline, so a text ending in "\n" yields no trailing empty element;
// any '\r' stays in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A saved file cut into its parts. Keys within a section come in hash order, so each section is a
// set of blocks: the lines between two empty lines, here a description line and a key line.
struct SSavedFile {
  // The leading lines that start with "# ", with that prefix removed; the empty line after them
  // ends the header.
  std::vector<std::string> header;
  // Section names in the order the file lists them, duplicates kept.
  std::vector<std::string> sections;
  // Blocks whose lines came before any section header are stored under the empty name.
  std::map<std::string, std::multiset<std::string>> blocks;

  // Assumes one key per block, which holds for files written by Save.
  std::size_t KeyCount() const {
    std::size_t count = 0;
    for (const auto& section : blocks) count += section.second.size();
    return count;
  }
};

SSavedFile ParseSaved(const std::string& text) {
  SSavedFile saved;
  const std::vector<std::string> lines = Lines(text);
  std::size_t i = 0;
  // The header ends at the first line not starting with "# "; in a saved file that is the empty
  // line after the six header lines.
  for (; i < lines.size() && lines[i].rfind("# ", 0) == 0; ++i) saved.header.push_back(lines[i].substr(2));
  std::string section;
  std::string block;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // An empty line closes the current block; several empty lines in a row add nothing.
    if (line.empty()) {
      if (!block.empty()) saved.blocks[section].insert(block);
      block.clear();
    } else if (line.front() == '[') {
      // Drops the first and last character, so "[core]" gives "core"; the line is assumed to end
      // with ']'.
      section = line.substr(1, line.size() - 2);
      saved.sections.push_back(section);
    } else {
      block += block.empty() ? line : "\n" + line;
    }
  }
  // Keeps the last block when the text does not end with an empty line.
  if (!block.empty()) saved.blocks[section].insert(block);
  return saved;
}

// The block a saved file shows for a key: its description, then the key line, commented out while the
// value is the default.
std::string Block(const std::string& description, const std::string& key, const std::string& value,
                  bool live) {
  // For example Block("d", "k", "v", false) gives "# d\n# k = v", and with live true "# d\nk = v".
  return "# " + description + "\n" + (live ? "" : "# ") + key + " = " + value;
}

// The five fixed header lines after the first one, which carries the file name, version and time
// of writing.
const char* const kHeaderTail[] = {
    "This is the oskelservice system-wide configuration file.",
    "The strategy used for options in the default oskel.ini shipped with",
    "Oskel Agent for Linux is to specify options with their default value where",
    "possible, but leave them commented. Uncommented options override the",
    "default value.",
};

// The first line is matched by pattern because its timestamp changes from one save to the next.
void ExpectTheHeader(const std::vector<std::string>& header) {
  ASSERT_EQ(6u, header.size());
  EXPECT_TRUE(
      std::regex_match(header[0], std::regex(R"(oskel\.ini, v13\.0\.2\.29 \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << header[0];
  // header[1] to header[5] are compared with kHeaderTail[0] to kHeaderTail[4].
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(kHeaderTail[i - 1], header[i]);
}

// The six header lines as the file starts with them, and the empty line after them.
std::string HeaderText(const CConfFile& conf) {
  // A saved file with no section to write is exactly this text.
  std::string text;
  for (const std::string& line : conf.GetHeaderLines()) text += "# " + line + "\n";
  return text + "\n";
}

// "group.name" of every parameter GetDiff lists.
std::set<std::string> ChangedKeys(const CConfFile& conf) {
  // The diff reports registered names, so keys loaded as "CORE" or "LOGSMAXAGESNUM" still appear
  // as "core.logsFolder" and "core.logsMaxAgesNum".
  const auto diff = conf.GetDiff();
  std::set<std::string> keys;
  for (const auto& item : diff->GetItems()) keys.insert(item.group + "." + item.name);
  return keys;
}

// Each test gets its own temporary directory, so files and backups from one test never reach
// another.
class CConfFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return m_dir.file("oskel.ini"); }

  scoped_temp_dir_t m_dir;
};

// The header exists before any load, and the diff is empty because no value differs from its
// default.
TEST_F(CConfFileTest, AFreshObjectHasEveryDefaultAndTheSixHeaderLines) {
  const CConfFile conf;
  EXPECT_FALSE(conf.IsLoaded());
  EXPECT_FALSE(conf.IsUpgraded());
  EXPECT_EQ("", conf.GetPath());
  ExpectTheHeader(conf.GetHeaderLines());
  EXPECT_EQ(util::system_path("/var/log/oskel"), conf.GetCore().logsFolder.Get());
  EXPECT_EQ(15728640ul, conf.GetCore().logsMaxSize.Get());
  EXPECT_EQ(10u, conf.GetCore().logsMaxAgesNum.Get());
  EXPECT_EQ("core", conf.GetCore().GetSection());
  EXPECT_TRUE(conf.GetDiff()->GetItems().empty());
}

// Walks through one object's saves as its state changes: first all defaults, then with
// core.agentPath set to "/a".
TEST_F(CConfFileTest, SaveChoosesByModeAndFlags) {
  const std::vector<SKeyRow> rows = ReadKeyTable();
  CConfFile conf;

  // Mode 1 on a fresh object: nothing is modified, so only the head.
  conf.Save(CUtf8String(Path()), 1, 0);
  const std::string onlyHeader = read_file(Path());
  ExpectTheHeader(ParseSaved(onlyHeader).header);
  EXPECT_EQ(HeaderText(conf), onlyHeader);

  // Mode 0, flags 0: every key, commented out at its default after its description.
  conf.Save(CUtf8String(Path()), 0, 0);
  // Each save overwrites the same path, so every read sees only the latest save.
  SSavedFile all = ParseSaved(read_file(Path()));
  std::map<std::string, std::multiset<std::string>> expected;
  for (const SKeyRow& row : rows) {
    expected[row.section].insert(Block(row.description, row.key, row.RegisteredDefault(), false));
  }
  EXPECT_EQ(expected, all.blocks);
  EXPECT_EQ(134u, all.KeyCount());
  // Sections are written in sorted name order, not in the order the scopes are declared.
  EXPECT_EQ((std::vector<std::string>{"agentMgmnt", "backup", "connectionSecurity", "core", "db", "filelevel",
                                      "general", "job", "objectStorageCredsSelfSync", "policySelfSync",
                                      "reconnects", "restore", "scripts"}),
            all.sections);

  // Flags 3 leave out every undocumented key.
  conf.Save(CUtf8String(Path()), 0, 3);
  const SSavedFile documented = ParseSaved(read_file(Path()));
  expected.clear();
  for (const SKeyRow& row : rows) {
    if (row.documented)
      expected[row.section].insert(Block(row.description, row.key, row.RegisteredDefault(), false));
  }
  EXPECT_EQ(expected, documented.blocks);
  EXPECT_EQ(63u, documented.KeyCount());
  // agentMgmnt and db have no documented key, so with undocumented keys left out their headers are
  // not written either.
  EXPECT_EQ(11u, documented.sections.size());
  EXPECT_EQ(
      (std::multiset<std::string>{
          Block("Path to directory with logs", "logsFolder", util::system_path("/var/log/oskel"), false),
          Block("Logs rotation period, days", "logsRotateDays", "14", false),
          Block("Maximum log file size, bytes", "logsMaxSize", "15728640", false),
          Block("Maximum count of archived log files", "logsMaxAgesNum", "10", false)}),
      documented.blocks.at("core"));

  // One changed undocumented key.
  conf.SetParamValue(CUtf8String("core"), CUtf8String("agentPath"), CUtf8String("/a"));
  const std::string agentPath = Block("Path to oskelagent", "agentPath", "/a", true);
  // Captures only the log from this save onward, so the line checked below comes from Save.
  log_lines_t log;
  conf.Save(CUtf8String(Path()), 0, 2);
  EXPECT_EQ(1u, ParseSaved(read_file(Path())).blocks["core"].count(agentPath));
  // Save logs the changed key with its saved value.
  EXPECT_EQ(std::vector<std::string>{"wdrcommon|   core.agentPath=/a"}, log.With("core.agentPath="));

  conf.Save(CUtf8String(Path()), 1, 0);
  // Mode 1 now writes the header, the one section holding a change, and that key's live block
  // followed by an empty line.
  EXPECT_EQ(HeaderText(conf) + "[core]\n" + agentPath + "\n\n", read_file(Path()));

  conf.Save(CUtf8String(Path()), 0, 1);
  const SSavedFile withoutChanged = ParseSaved(read_file(Path()));
  // Flags 1 leaves out the changed key and keeps the other 133.
  EXPECT_EQ(133u, withoutChanged.KeyCount());
  EXPECT_EQ(std::string::npos, read_file(Path()).find("agentPath ="));

  // Mode 2: only keys at their default.
  conf.Save(CUtf8String(Path()), 2, 0);
  EXPECT_EQ(133u, ParseSaved(read_file(Path())).KeyCount());
  EXPECT_EQ(std::string::npos, read_file(Path()).find("agentPath ="));
}

// The old layout kept core keys in [general] with lower-case names and the proxy URL in [skyport];
// Load maps them to their current groups and names, marks the object upgraded, backs up the
// original and rewrites the file.
TEST_F(CConfFileTest, AnOldFileIsBackedUpAndRewrittenWithTheCurrentNames) {
  const std::string old =
      "[general]\nlogsfolder = /data/logs\nagentpath = /opt/x/agent\nfoo = 1\n"
      "[skyport]\nhttpProxyUrl = http://p:3128\n";
  write_file(Path(), old, 0640);
  CConfFile conf;
  log_lines_t log;
  conf.Load(Path());

  EXPECT_TRUE(conf.IsLoaded());
  EXPECT_TRUE(conf.IsUpgraded());
  EXPECT_EQ(Path(), conf.GetPath());
  EXPECT_EQ("/data/logs", conf.GetCore().logsFolder.Get());
  EXPECT_EQ("/opt/x/agent", conf.GetCore().agentPath.Get());
  EXPECT_EQ("http://p:3128", conf.GetConnectionSecurity().httpProxyUrl.Get());

  // The backup holds the original bytes unchanged, and both files keep the original's 0640 mode.
  EXPECT_EQ(old, read_file(Path() + ".bak"));
  EXPECT_EQ(0640u, mode_of(Path() + ".bak"));
  EXPECT_EQ(0640u, mode_of(Path()));

  const std::string text = read_file(Path());
  const SSavedFile saved = ParseSaved(text);
  ExpectTheHeader(saved.header);
  EXPECT_EQ(0u, text.find(HeaderText(conf) + "["));
  const auto& core = saved.blocks.at("core");
  EXPECT_EQ(1u, core.count(Block("Path to directory with logs", "logsFolder", "/data/logs", true)));
  EXPECT_EQ(1u, core.count(Block("Path to oskelagent", "agentPath", "/opt/x/agent", true)));
  EXPECT_EQ(1u, core.count(Block("Logs rotation period, days", "logsRotateDays", "14", false)));
  EXPECT_EQ(1u, saved.blocks.at("connectionSecurity")
                    .count(Block("HTTP proxy for certificate validation, URL", "httpProxyUrl",
                                 "http://p:3128", true)));
  // Neither old names nor the unknown key survive the rewrite; [agentMgmnt] and [db] are absent
  // because they hold no documented key and nothing in them changed.
  for (const char* gone : {"[skyport]", "[agentMgmnt]", "[db]", "logsfolder", "foo"}) {
    EXPECT_EQ(std::string::npos, text.find(gone)) << gone;
  }

  EXPECT_EQ(std::vector<std::string>{"wdrcommon| ERR |Unknown parameter [foo] in group [general]."},
            log.With("Unknown parameter"));
  EXPECT_EQ(1u, log.With("The config file has been updated, saving the new version to the file.").size());
  // Neither the backup nor the rewrite may have logged a failure.
  EXPECT_TRUE(log.With("Failed").empty());

  // Loading the rewritten file changes no name, so it is neither backed up nor written again.
  ::unlink((Path() + ".bak").c_str());
  CConfFile again;
  again.Load(Path());
  EXPECT_FALSE(again.IsUpgraded());
  EXPECT_EQ("/data/logs", again.GetCore().logsFolder.Get());
  // The rewritten file stays byte for byte as it was.
  EXPECT_EQ(text, read_file(Path()));
  EXPECT_NE(0, ::access((Path() + ".bak").c_str(), F_OK));
}

// The backup must end up as a new regular file holding the original's content, mode and (when
// running as root) owner, whatever was already at the ".bak" path, and must never write through a
// link placed there.
TEST_F(CConfFileTest, TheBackupReplacesWhateverLiesAtItsPath) {
  const std::string old = "[general]\nagentpath = /x\n";
  const std::string victim = m_dir.file("victim");
  const struct {
    const char* planted;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"nothing", [](const std::string&) {}},
      {"a wider file", [](const std::string& bak) { write_file(bak, "stale", 0666); }},
      {"a link to another file",
       [&](const std::string& bak) { ASSERT_EQ(0, ::symlink(victim.c_str(), bak.c_str())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    const std::string bak = Path() + ".bak";
    ::unlink(bak.c_str());
    write_file(victim, "victim's own text", 0644);
    write_file(Path(), old, 0640);
    // Only root can change ownership; giving the file another owner lets the test see that the
    // backup's owner follows the original's rather than the process's.
    if (geteuid() == 0) {
      ASSERT_EQ(0, ::chown(Path().c_str(), 65534, 65534));
    }
    c.plant(bak);

    CConfFile conf;
    conf.Load(Path());

    struct stat status;
    // lstat does not follow links, so S_ISREG below shows the planted link itself was replaced.
    ASSERT_EQ(0, ::lstat(bak.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The mode is copied from the original, not kept from the planted 0666 file.
    EXPECT_EQ(0640u, status.st_mode & 07777);
    if (geteuid() == 0) {
      EXPECT_EQ(65534u, status.st_uid);
      EXPECT_EQ(65534u, status.st_gid);
    }
    EXPECT_EQ(old, read_file(bak));
    // The file the link pointed to keeps its text and mode.
    EXPECT_EQ("victim's own text", read_file(victim));
    EXPECT_EQ(0644u, mode_of(victim));
  }
  // No temporary file is left beside them.
  std::set<std::string> names;
  for (const char* name : {"oskel.ini", "oskel.ini.bak", "victim"}) names.insert(name);
  std::set<std::string> found;
  for (const auto& entry : boost::filesystem::directory_iterator(m_dir.path())) {
    found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, found);
}

// When the backup cannot be written the loaded values still apply in memory, but the file on disk
// stays as it was.
TEST_F(CConfFileTest, AFailedBackupIsLoggedAndTheFileIsNotRewritten) {
  const std::string old = "[general]\nlogsfolder = /data/logs\n";
  write_file(Path(), old, 0600);
  // A non-empty directory cannot be replaced by a file.
  ASSERT_EQ(0, ::mkdir((Path() + ".bak").c_str(), 0700));
  write_file(Path() + ".bak/keep", "", 0600);
  CConfFile conf;
  log_lines_t log;
  conf.Load(Path());
  EXPECT_TRUE(conf.IsLoaded());
  EXPECT_TRUE(conf.IsUpgraded());
  EXPECT_EQ("/data/logs", conf.GetCore().logsFolder.Get());
  EXPECT_EQ(old, read_file(Path()));
  const std::vector<std::string> error = log.With("after upgrading.");
  ASSERT_EQ(1u, error.size());
  EXPECT_EQ("wdrcommon| ERR |Failed to overwrite config file [" + Path() + "] after upgrading.", error[0]);
  // The underlying copy failure is logged on its own line with the ">>" prefix.
  EXPECT_EQ(1u, log.With(">>  |Failed to copy [" + Path() + "] to [" + Path() + ".bak].").size());
}

// logsfolder under [general] and logsFolder under [core] both land on core.logsFolder; whichever
// comes later in the file is applied last, and the rewrite saves that value.
TEST_F(CConfFileTest, OfAnOldAndANewNameTheLaterInTheFileWins) {
  const struct {
    const char* text;
    const char* winner;
  } cases[] = {
      {"[general]\nlogsfolder = /old\n[core]\nlogsFolder = /new\n", "/new"},
      {"[core]\nlogsFolder = /new\n[general]\nlogsfolder = /old\n", "/old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(Path(), c.text, 0600);
    CConfFile conf;
    conf.Load(Path());
    EXPECT_EQ(c.winner, conf.GetCore().logsFolder.Get());
    EXPECT_EQ(1u, ParseSaved(read_file(Path()))
                      .blocks.at("core")
                      .count(Block("Path to directory with logs", "logsFolder", c.winner, true)));
  }
}

// [CORE] and [core] are the same group and LOGSMAXAGESNUM matches logsMaxAgesNum; no old name
// appears, so nothing is upgraded and the file is left untouched.
TEST_F(CConfFileTest, NamesAreMatchedWithoutCaseAndUnknownKeysAreReported) {
  write_file(Path(), "[CORE]\nlogsFolder=/x\n[core]\nzz = 1\nLOGSMAXAGESNUM = 3\n[nosuch]\nk = v\n", 0600);
  const std::string before = read_file(Path());
  CConfFile conf;
  log_lines_t log;
  conf.Load(Path());
  EXPECT_EQ("/x", conf.GetCore().logsFolder.Get());
  EXPECT_EQ(3u, conf.GetCore().logsMaxAgesNum.Get());
  EXPECT_FALSE(conf.IsUpgraded());
  EXPECT_EQ(before, read_file(Path()));
  // The log shows group and key names as the file wrote them, and an unknown group is reported
  // like an unknown key in it.
  EXPECT_EQ((std::vector<std::string>{
                "wdrcommon| Loading config file [" + Path() + "].",
                "wdrcommon|   Upgrading config file.",
                "wdrcommon|   Upgrading config file. ok.",
                "wdrcommon|   CORE.logsFolder=/x",
                "wdrcommon| ERR |Unknown parameter [zz] in group [core].",
                "wdrcommon|   core.LOGSMAXAGESNUM=3",
                "wdrcommon| ERR |Unknown parameter [k] in group [nosuch].",
                "wdrcommon| Loading config file [" + Path() + "]. ok.",
            }),
            log.With("wdrcommon|"));
  // Only the two parameters changed.
  EXPECT_EQ((std::set<std::string>{"core.logsFolder", "core.logsMaxAgesNum"}), ChangedKeys(conf));
}

// [skyport] is an old group, so this load upgrades and saves, which is why the masked password is
// logged twice.
TEST_F(CConfFileTest, PasswordsAreMaskedInTheLogAndKeptInTheFile) {
  write_file(Path(), "[skyport]\nhttpProxyPasswd = s3cret\n[connectionSecurity]\nHTTPPROXYLOGIN = user\n",
             0600);
  CConfFile conf;
  log_lines_t log;
  conf.Load(Path());
  EXPECT_EQ("s3cret", conf.GetConnectionSecurity().httpProxyPasswd.Get());
  EXPECT_EQ(2u, log.With("connectionSecurity.httpProxyPasswd=***").size());  // load and save
  // The login is not a secret and is logged as written.
  EXPECT_EQ(1u, log.With("connectionSecurity.HTTPPROXYLOGIN=user").size());
  // Only the log is masked; the file and its backup keep the real password.
  EXPECT_NE(std::string::npos, read_file(Path()).find("\nhttpProxyPasswd = s3cret\n"));
  EXPECT_NE(std::string::npos, read_file(Path() + ".bak").find("s3cret"));

  // Group and key are matched regardless of case, while the save writes the registered name.
  conf.SetParamValue(CUtf8String("CONNECTIONSECURITY"), CUtf8String("HttpProxyPASSWD"), CUtf8String("n3w"));
  conf.Save(CUtf8String(Path()), 1, 0);
  EXPECT_NE(std::string::npos, read_file(Path()).find("\nhttpProxyPasswd = n3w\n"));
  EXPECT_EQ(3u, log.With("connectionSecurity.httpProxyPasswd=***").size());

  // The key's letter case as written decides nothing.
  write_file(Path(), "[connectionSecurity]\nHTTPPROXYPASSWD = s3cret\n", 0600);
  conf.Load(Path());
  // The masked log line keeps the key's case as written in the file.
  EXPECT_EQ(1u, log.With("connectionSecurity.HTTPPROXYPASSWD=***").size());

  // No captured line anywhere in this test holds either password.
  EXPECT_TRUE(log.With("s3cret").empty());
  EXPECT_TRUE(log.With("n3w").empty());
}

TEST_F(CConfFileTest, UrlCredentialsAreMaskedInTheLogAndKeptInTheFile) {
  // Passwords typed unencoded, with characters that would end a URL's authority.
  write_file(Path(), "[connectionSecurity]\nhttpProxyUrl = http://user:se/c?r#e t@proxy:3128\n", 0600);
  CConfFile conf;
  log_lines_t log;
  conf.Load(Path());
  conf.SetParamValue(CUtf8String("connectionSecurity"), CUtf8String("httpProxyUrl"),
                     CUtf8String("http://user:n3w /x@proxy:3128"));
  conf.Save(CUtf8String(Path()), 1, 0);
  EXPECT_EQ(2u, log.With("connectionSecurity.httpProxyUrl=http://***@proxy:3128").size());  // load, save
  EXPECT_TRUE(log.With("se/").empty());
  EXPECT_TRUE(log.With("c?r#e t").empty());
  EXPECT_TRUE(log.With("n3w").empty());
  EXPECT_TRUE(log.With("user:").empty());
  // The file keeps the full value as it was set.
  EXPECT_NE(std::string::npos, read_file(Path()).find("\nhttpProxyUrl = http://user:n3w /x@proxy:3128\n"));
}

// Load passes objectStorageTLSRevocationCheck and crlLiveTime to the process-wide CAgentOptions,
// which logs a line for each option it is given: the live hours in every case, and the revocation
// check only when it is false.
TEST_F(CConfFileTest, LoadingSetsTheTwoAgentOptions) {
  const std::string revocationOff =
      "Defined non-default option value : option 'ObjectStorageTLSRevocationCheck', value 'false'.";
  const std::string conversionWarning = "CConfigParam: Failed to get value converted to b. Default used.";
  const auto liveHours = [](const std::string& hours) {
    return "Defined non-default option value : option 'ObjectStorageTlsRevocationCrlLiveHours', value '" +
           hours + "'.";
  };
  const struct {
    const char* text;
    std::vector<std::string> options;
    bool warned;
    bool revocationCheck;
    uint32_t liveHours;
  } cases[] = {
      {"", {liveHours("168")}, false, true, 168},
      {"[connectionSecurity]\nobjectStorageTLSRevocationCheck = true\n",
       {liveHours("168")},
       false,
       true,
       168},
      {"[connectionSecurity]\nobjectStorageTLSRevocationCheck = yes\n", {liveHours("168")}, true, true, 168},
      {"[connectionSecurity]\nobjectStorageTLSRevocationCheck = false\n",
       {revocationOff, liveHours("168")},
       false,
       false,
       168},
      {"[connectionSecurity]\ncrlLiveTime = 24\n", {liveHours("24")}, false, true, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(Path(), c.text, 0600);
    CConfFile conf;
    log_lines_t log;
    conf.Load(Path());
    std::vector<std::string> options;
    for (const std::string& line : log.With("Defined non-default option value")) {
      // Strips the log line's prefix so only the option message is compared.
      options.push_back(line.substr(line.find("Defined")));
    }
    EXPECT_EQ(c.options, options);
    EXPECT_EQ(c.warned ? 1u : 0u, log.With(conversionWarning).size());
    EXPECT_EQ(c.revocationCheck, CAgentOptions::Instance().GetObjectStorageTLSRevocationCheck());
    EXPECT_EQ(c.liveHours, CAgentOptions::Instance().GetObjectStorageTlsRevocationCrlLiveHours());
    // The options object is the process's: put back what the case changed.
    CAgentOptions::Instance().SetOption("ObjectStorageTLSRevocationCheck", "true");
    CAgentOptions::Instance().SetOption("ObjectStorageTlsRevocationCrlLiveHours", "168");
  }
}

// Checks that a reload adds to the current values and that a failed load leaves the values alone
// while clearing the loaded flag and path.
TEST_F(CConfFileTest, AFailedLoadClearsThePathAndKeepsTheValues) {
  write_file(Path(), "[core]\nlogsFolder = /a\nlogsMaxAgesNum = 3\n", 0600);
  CConfFile conf;
  conf.Load(Path());
  ASSERT_EQ(Path(), conf.GetPath());

  // A reload applies what the file holds and keeps the rest.
  write_file(Path(), "[core]\nlogsMaxAgesNum = 4\n", 0600);
  conf.Load(Path());
  EXPECT_EQ("/a", conf.GetCore().logsFolder.Get());
  EXPECT_EQ(4u, conf.GetCore().logsMaxAgesNum.Get());

  write_file(Path(), "[core\nlogsFolder = /b\n", 0600);
  log_lines_t log;
  // Nested errors reach what() joined by "\n--tr:", innermost first: the parser's line error, then
  // the INI parser's, then CConfFile's.
  EXPECT_EQ(Path() +
                "(1): unmatched '['\n"
                "--tr:CIniFileParser: Failed to read config file [" +
                Path() +
                "].\n"
                "--tr:CConfFile: Failed to read from file [" +
                Path() + "].",
            what_of([&] { conf.Load(Path()); }));
  EXPECT_FALSE(conf.IsLoaded());
  EXPECT_EQ("", conf.GetPath());
  EXPECT_EQ("/a", conf.GetCore().logsFolder.Get());
  // A failed load is also logged with " Failed." after the loading line.
  EXPECT_EQ(1u, log.With("wdrcommon| Loading config file [" + Path() + "]. Failed.").size());

  // MakeConfFile loads the path it is given and throws the same chain of errors when the file is
  // missing.
  EXPECT_EQ("File [" + m_dir.file("none") +
                "] is not found.\n"
                "--tr:CIniFileParser: Failed to read config file [" +
                m_dir.file("none") +
                "].\n"
                "--tr:CConfFile: Failed to read from file [" +
                m_dir.file("none") + "].",
            what_of([&] { wdrcommonlib::conffile::MakeConfFile(m_dir.file("none")); }));
  // A link to nothing is there, but it cannot be opened.
  const std::string dangling = m_dir.file("dangling.ini");
  ASSERT_EQ(0, ::symlink(m_dir.file("none").c_str(), dangling.c_str()));
  EXPECT_EQ(dangling +
                ": cannot open file\n"
                "--tr:CIniFileParser: Failed to read config file [" +
                dangling +
                "].\n"
                "--tr:CConfFile: Failed to read from file [" +
                dangling + "].",
            what_of([&] { wdrcommonlib::conffile::MakeConfFile(dangling); }));
  write_file(Path(), "[core]\nlogsFolder = /c\n", 0600);
  // On success MakeConfFile returns an object that already holds the file's values.
  EXPECT_EQ("/c", wdrcommonlib::conffile::MakeConfFile(Path())->GetCore().logsFolder.Get());
}

// The target directory does not exist, so the store fails.
TEST_F(CConfFileTest, ASaveThatFailsNamesThePath) {
  CConfFile conf;
  const std::string path = m_dir.file("missing/oskel.ini");
  const std::string error = what_of([&] { conf.Save(CUtf8String(path), 0, 0); });
  EXPECT_NE(std::string::npos, error.find("\nUnable to store config file [" + path + "].")) << error;
  // The outer CConfFile message must be the last text in the error: its last position equals the
  // error's length minus its own.
  EXPECT_EQ(error.size() - std::string("CConfFile: Failed to save to file [" + path + "].").size(),
            error.rfind("CConfFile: Failed to save to file [" + path + "]."))
      << error;
}

// FindParam matches group and key regardless of case and returns the parameter under its
// registered name; an unknown key or group gives an empty result instead of an exception.
TEST_F(CConfFileTest, SetResetFindAndDiffWorkOnSingleParameters) {
  CConfFile conf;
  const auto logsFolder = conf.FindParam(CUtf8String("CORE"), CUtf8String("logsfolder"));
  ASSERT_TRUE(logsFolder);
  EXPECT_EQ("logsFolder", logsFolder->GetName());
  EXPECT_FALSE(conf.FindParam(CUtf8String("core"), CUtf8String("zz")));
  EXPECT_FALSE(conf.FindParam(CUtf8String("g"), CUtf8String("x")));

  // Texts are stored as they are: no conversion, no bounds.
  conf.SetParamValue(CUtf8String("core"), CUtf8String("logsFolder"), CUtf8String("/x"));
  conf.SetParamValue(CUtf8String("core"), CUtf8String("logsMaxAgesNum"), CUtf8String("many"));
  // Set to its own default text, which is no change.
  conf.SetParamValue(CUtf8String("core"), CUtf8String("logsRotateDays"), CUtf8String("14"));
  EXPECT_EQ("/x", logsFolder->GetValue());
  // The diff compares texts with the default text, so "14" for logsRotateDays counts as unchanged.
  EXPECT_EQ((std::set<std::string>{"core.logsFolder", "core.logsMaxAgesNum"}), ChangedKeys(conf));

  // Reset also matches regardless of case, restores the default text and drops the key from the
  // diff.
  conf.ResetParamValue(CUtf8String("Core"), CUtf8String("LogsFolder"));
  EXPECT_EQ(util::system_path("/var/log/oskel"), logsFolder->GetValue());
  EXPECT_EQ((std::set<std::string>{"core.logsMaxAgesNum"}), ChangedKeys(conf));

  // Set and Reset on an unknown parameter raise the same inner errors and differ only in the outer
  // message.
  EXPECT_EQ(
      "Parameter [x] is not found in group [g].\n"
      "--tr:CConfigArea: Failed to get parameter [x] of group [g].\n"
      "--tr:CConfFile: Failed to set parameter [x] of group [g] value.",
      what_of([&] { conf.SetParamValue(CUtf8String("g"), CUtf8String("x"), CUtf8String("v")); }));
  EXPECT_EQ(
      "Parameter [x] is not found in group [g].\n"
      "--tr:CConfigArea: Failed to get parameter [x] of group [g].\n"
      "--tr:CConfFile: Failed to reset parameter [x] of group [g] value.",
      what_of([&] { conf.ResetParamValue(CUtf8String("g"), CUtf8String("x")); }));
}

// A line feed, carriage return or NUL in a group, key or value could end a line of the saved file
// early, as the first case would add its own "[core]" section; each is rejected with an error, and
// in names the control characters are shown escaped as "\n" or "\r".
TEST_F(CConfFileTest, LineBreaksAndNulsAreRefusedBeforeAnythingChanges) {
  const struct {
    std::string group;
    std::string name;
    std::string value;
    std::string error;
  } cases[] = {
      {"core", "agentPath", "/a\n[core]\nlogsFolder = /b",
       "Value of parameter [agentPath] of group [core] holds a line feed, which a line of the configuration "
       "file cannot hold.\n"
       "--tr:CConfFile: Failed to set parameter [agentPath] of group [core] value."},
      {"core", "agentPath", "/a\r",
       "Value of parameter [agentPath] of group [core] holds a carriage return, which a line of the "
       "configuration file cannot hold.\n"
       "--tr:CConfFile: Failed to set parameter [agentPath] of group [core] value."},
      {"core", "agentPath", std::string("/a\0b", 4),
       "Value of parameter [agentPath] of group [core] holds a NUL character, which a line of the "
       "configuration "
       "file cannot hold.\n"
       "--tr:CConfFile: Failed to set parameter [agentPath] of group [core] value."},
      {"co\nre", "agentPath", "/a",
       "Group name [co\\nre] holds a line feed, which a line of the configuration file cannot hold.\n"
       "--tr:CConfFile: Failed to set parameter [agentPath] of group [co\\nre] value."},
      {"core", "agent\rPath", "/a",
       "Name of parameter [agent\\rPath] of group [core] holds a carriage return, which a line of the "
       "configuration file cannot hold.\n"
       "--tr:CConfFile: Failed to set parameter [agent\\rPath] of group [core] value."},
  };
  CConfFile conf;
  // A known value is set first, so each rejected call below can be shown to leave it unchanged.
  conf.SetParamValue(CUtf8String("core"), CUtf8String("agentPath"), CUtf8String("/kept"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.error, what_of([&] {
                conf.SetParamValue(CUtf8String(c.group), CUtf8String(c.name), CUtf8String(c.value));
              }));
    EXPECT_EQ("/kept", conf.GetCore().agentPath.Get());
  }
}

}  // namespace
