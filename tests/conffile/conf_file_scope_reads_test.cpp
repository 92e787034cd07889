/*
 * Checks how the agent configuration's scopes read their keys once all of them are registered into
 * one area. It covers the ranges and fallbacks of particular getters, that each holder reads only
 * its own key, and the errors when a scope registers twice or reads while unregistered. It also
 * covers the configurator file name, which is computed once per process. Each case for that name
 * runs in a forked child through InChild, because the computed name outlives every scope object.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "conffile/all_scopes_fixture.h"
#include "conffile/conf_file_scope_core.h"
#include "conffile/conf_file_scope_general.h"
#include "conffile/conf_file_scope_restore.h"
#include "configparserlib/config_area.h"
#include "exc/exc_base.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using namespace wdrcommonlib::conffile;

class ConfFileScopeReads : public ::testing::Test {
 protected:
  // Every test starts with all scopes registered in a fresh area; Set then stores text before a
  // read.
  void SetUp() override { m_scopes.RegisterAll(); }

  CAllScopes m_scopes;
};

TEST_F(ConfFileScopeReads, IoRateLimitIsKeptWithinItsRange) {
  // "5" gives 1.0 with no warning and "0" gives 0.01 with one; "fast" falls back to the default
  // 0.9 as a float widened to double.
  const struct {
    std::string text;
    double expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"5", 1.0, {}},
      {"1", 1.0, {}},
      {"0",
       0.01,
       {"wdrcommon| WARN|Value of parameter [backup.ioRateLimit] < minimal [0]. Minimal will used."}},
      {"fast",
       0.89999997615814209,
       {"configpar| WARN|CConfigParam: Failed to get value converted to f. Default used."}},
      {"0.01", 0.01, {}},
      {"0.5", 0.5, {}},
  };
  for (const auto& c : cases) {
    m_scopes.Set("backup", "ioRateLimit", c.text);
    // Capture starts after Set, so only the warnings of the read are compared.
    log_lines_t log;
    EXPECT_EQ(c.expected, m_scopes.backup.GetIoRateLimit()) << c.text;
    EXPECT_EQ(c.warnings, log.With("WARN|")) << c.text;
  }
  // The fallback is the float 0.9 widened, which is why the expected value is not written as 0.9.
  EXPECT_EQ(static_cast<double>(0.9f), 0.89999997615814209);
}

TEST_F(ConfFileScopeReads, MountProtocolMustBeExactlyTcpOrUdp) {
  // Only the exact lowercase words are valid. Any other text, including case and space variants,
  // reads as tcp and is reported invalid.
  const struct {
    std::string text;
    std::string protocol;
    bool valid;
  } cases[] = {
      {"udp", "udp", true},   {"tcp", "tcp", true},  {"TCP", "tcp", false}, {" tcp", "tcp", false},
      {"tcp ", "tcp", false}, {"ftp", "tcp", false}, {"", "tcp", false},
  };
  for (const auto& c : cases) {
    m_scopes.Set("restore", "mountProtocol", c.text);
    EXPECT_EQ(c.protocol, m_scopes.restore.GetMountProtocol()) << c.text;
    EXPECT_EQ(c.valid, m_scopes.restore.IsMountProtocolValid()) << c.text;
    // The stored text stays as set, whichever protocol the getter reports.
    EXPECT_EQ(c.text, m_scopes.restore.mountProtocol.Get());
  }
}

TEST_F(ConfFileScopeReads, ConcurrentlyAccessedFilesStayBetweenOneAndFifty) {
  // Empty, zero and unconvertible text all read as 1, and values above 50 read as 50.
  const struct {
    std::string text;
    unsigned int expected;
  } cases[] = {{"", 1}, {"0", 1}, {"1", 1}, {"50", 50}, {"51", 50}, {"4294967295", 50}, {"many", 1}};
  for (const auto& c : cases) {
    m_scopes.Set("restore", "concurrentlyAccessedFilesCount", c.text);
    EXPECT_EQ(c.expected, m_scopes.restore.GetConcurrentlyAccessedFilesCount()) << c.text;
  }
}

TEST_F(ConfFileScopeReads, FileLevelIntervalsAreAtLeastOne) {
  // Both keys share the minimum 1 and accept the largest unsigned int unchanged.
  for (const std::string key : {"flushIntervalMinutes", "syncFilesCreationThresholdMBytes"}) {
    // The holder for the key this pass sets.
    const CConfFileParam<unsigned int>& holder = key == "flushIntervalMinutes"
                                                     ? m_scopes.filelevel.flushIntervalMinutes
                                                     : m_scopes.filelevel.syncFilesCreationThresholdMBytes;
    m_scopes.Set("filelevel", key, "0");
    log_lines_t log;
    EXPECT_EQ(1u, holder.Get()) << key;
    EXPECT_EQ((std::vector<std::string>{"wdrcommon| WARN|Value of parameter [filelevel." + key +
                                        "] < minimal [1]. Minimal will used."}),
              log.With("WARN|"));
    // Only the read is clamped; the stored text is still "0".
    EXPECT_EQ("0", holder.GetParam()->GetValue());
    m_scopes.Set("filelevel", key, "4294967295");
    EXPECT_EQ(4294967295u, holder.Get()) << key;
  }
}

TEST_F(ConfFileScopeReads, HoldersReadTheirOwnKeysConvertedAndDefaulted) {
  // Keys named enabled in two sections do not affect each other.
  m_scopes.Set("reconnects", "enabled", "false");
  EXPECT_FALSE(m_scopes.reconnects.enabled.Get());
  EXPECT_TRUE(m_scopes.policySelfSync.enabled.Get());
  m_scopes.Set("reconnects", "enabled", "true");
  m_scopes.Set("policySelfSync", "enabled", "false");
  EXPECT_TRUE(m_scopes.reconnects.enabled.Get());
  EXPECT_FALSE(m_scopes.policySelfSync.enabled.Get());

  // The parser's warning for a failed conversion, carrying the type letter it prints for each
  // holder.
  const auto warningFor = [](const std::string& type) {
    return std::vector<std::string>{"configpar| WARN|CConfigParam: Failed to get value converted to " + type +
                                    ". Default used."};
  };
  const std::vector<std::string> none;
  // std::to_string of a bool gives "1" or "0". A crlLiveTime of -1 reads as the largest unsigned
  // long. Each failed conversion gives that key's default.
  const struct {
    std::string section;
    std::string key;
    std::string text;
    std::function<std::string()> read;
    std::string expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"general", "fipsMode", "1", [&] { return std::to_string(m_scopes.general.IsFipsMode()); }, "1", none},
      {"general", "fipsMode", "off", [&] { return std::to_string(m_scopes.general.IsFipsMode()); }, "1",
       warningFor("b")},
      {"agentMgmnt", "restrictKsrPolling", "true",
       [&] { return std::to_string(m_scopes.agentMgmnt.restrictKsrPolling.Get()); }, "1", none},
      {"agentMgmnt", "restrictKsrPolling", "True",
       [&] { return std::to_string(m_scopes.agentMgmnt.restrictKsrPolling.Get()); }, "0", warningFor("b")},
      {"connectionSecurity", "crlLiveTime", "-1",
       [&] { return std::to_string(m_scopes.connectionSecurity.crlLiveTime.Get()); }, "18446744073709551615",
       none},
      {"connectionSecurity", "crlLiveTime", "1.5",
       [&] { return std::to_string(m_scopes.connectionSecurity.crlLiveTime.Get()); }, "168", warningFor("m")},
      {"core", "logsMaxAgesNum", "ten", [&] { return std::to_string(m_scopes.core.logsMaxAgesNum.Get()); },
       "10", warningFor("j")},
      {"core", "logsMaxSize", "1024", [&] { return std::to_string(m_scopes.core.logsMaxSize.Get()); }, "1024",
       none},
      {"job", "blockSize", "8192", [&] { return std::to_string(m_scopes.job.blockSize.Get()); }, "8192",
       none},
      {"core", "logsFolder", " /x ", [&] { return m_scopes.core.logsFolder.Get(); }, " /x ", none},
  };
  for (const auto& c : cases) {
    m_scopes.Set(c.section, c.key, c.text);
    log_lines_t log;
    EXPECT_EQ(c.expected, c.read()) << c.key << " = " << c.text;
    EXPECT_EQ(c.warnings, log.With("WARN|")) << c.key << " = " << c.text;
  }
}

// The general scope's second registration stops at its first key, backupDisksMountFolder.
TEST(ConfFileScopeFailures, RegisteringTwiceFailsAtTheFirstKey) {
  configparserlib::CConfigArea area;
  CConfFileScopeGeneral general;
  general.RegisterParams(area);
  EXPECT_EQ(
      "Pointer on parameter already set.\n"
      "--tr:CConfFileParamBase: Failed to register parameter [general.backupDisksMountFolder].",
      what_of<exc::exc_base_t>([&] { general.RegisterParams(area); }));

  CConfFileScopeCore core;
  // A second core object has no parameters yet, so its holder passes and the area refuses the
  // duplicate agentPath, adding its own trace lines.
  CConfFileScopeCore second;
  core.RegisterParams(area);
  EXPECT_EQ(
      "Record with name [agentPath] already exist.\n"
      "--tr:CConfigGroup: Failed to add record to group [core].\n"
      "--tr:CConfigArea: Failed to register parameter [agentPath] for group [core].\n"
      "--tr:CConfFileParamBase: Failed to register parameter [core.agentPath].",
      what_of<exc::exc_base_t>([&] { second.RegisterParams(area); }));
}

// Each getter throws, naming the unregistered key it reads first.
TEST(ConfFileScopeFailures, UnregisteredScopesRefuseTheirReads) {
  const CConfFileScopeRestore restore;
  EXPECT_EQ("Param [mountProtocol] for group [restore] is not registered.",
            what_of<exc::exc_base_t>([&] { restore.IsMountProtocolValid(); }));
  EXPECT_EQ("Param [mountProtocol] for group [restore] is not registered.",
            what_of<exc::exc_base_t>([&] { restore.GetMountProtocol(); }));
  EXPECT_EQ("Param [concurrentlyAccessedFilesCount] for group [restore] is not registered.",
            what_of<exc::exc_base_t>([&] { restore.GetConcurrentlyAccessedFilesCount(); }));
  const CConfFileScopeBackup backup;
  EXPECT_EQ("Param [ioRateLimit] for group [backup] is not registered.",
            what_of<exc::exc_base_t>([&] { backup.GetIoRateLimit(); }));
}

// The configurator's file name is kept for the whole process, so each case runs in a child of its own.
std::string InChild(const std::function<std::string()>& body) {
  // The pipe carries the child's result text to the parent.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  // The child runs the body, turns an exception into text, writes the text and leaves with _exit.
  // Otherwise it would return into the test runner as a second test process.
  if (child == 0) {
    ::close(fds[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    }
    (void)!::write(fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[512];
  // The parent closed its own write end first, so read returns 0 once the child has exited; until
  // then chunks of up to 512 bytes are appended.
  for (ssize_t count; (count = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, count);
  ::close(fds[0]);
  // The child is reaped here; its status is not checked.
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

// Sets each value in turn on one set of scopes and reads the name after each. "(default)" leaves
// the registered default text, and the brackets make an empty name visible.
std::string ConfiguratorFileName(const std::vector<std::string>& values) {
  CAllScopes scopes;
  scopes.RegisterAll();
  std::string names;
  for (const std::string& value : values) {
    if (value != "(default)") scopes.Set("core", "configuratorPath", value);
    names += "[" + scopes.core.GetConfiguratorFileName() + "]";
  }
  return names;
}

TEST(ConfiguratorFileName, IsTheFileNamePartOfTheConfiguratorPath) {
  EXPECT_EQ("[oskelconfig]", InChild([] { return ConfiguratorFileName({"(default)"}); }));
  EXPECT_EQ("[cfgtool]", InChild([] { return ConfiguratorFileName({"cfgtool"}); }));
  // A path ending in a slash has an empty file-name part.
  EXPECT_EQ("[]", InChild([] { return ConfiguratorFileName({"/a/b/"}); }));
}

TEST(ConfiguratorFileName, IsComputedOnceForTheProcess) {
  // The second path is ignored because the name from the first call stays.
  EXPECT_EQ("[tool][tool]", InChild([] { return ConfiguratorFileName({"/x/tool", "/y/other"}); }));
  EXPECT_EQ("[tool][tool]", InChild([] {
              CAllScopes first;
              first.RegisterAll();
              first.Set("core", "configuratorPath", "/x/tool");
              // This first call settles the name for the child process.
              const std::string name = first.core.GetConfiguratorFileName();
              // Another scope object sees the same text.
              return "[" + name + "]" + ConfiguratorFileName({"/y/other"});
            }));
}

// A call that throws does not settle the name, so the next call computes it from the default.
TEST(ConfiguratorFileName, AFailedFirstCallIsTriedAgain) {
  EXPECT_EQ("Param [configuratorPath] for group [core] is not registered.|[oskelconfig]", InChild([] {
              const CConfFileScopeCore unregistered;
              const std::string error =
                  what_of<exc::exc_base_t>([&] { unregistered.GetConfiguratorFileName(); });
              return error + "|" + ConfiguratorFileName({"(default)"});
            }));
}

}  // namespace
