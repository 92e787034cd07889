/*
 * Tests CIniFileParser, which saves CParamRecord lists as INI text and loads them back in Boost's
 * INI dialect. Save puts records into sections sorted by byte value and writes descriptions and
 * header lines as "# " comments. A parameter still at its default is written commented out, so
 * loading drops it. Line breaks and NULs are refused before anything is written. The text goes
 * through a temporary file beside the target, so a failed write keeps the old file and leaves no
 * extra entry. An existing file keeps its owner and mode, a new file or one replacing a symlink
 * gets mode 0600, and load errors carry a trace line.
 */
#include "configparserlib/ini_file_parser.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "configparserlib/config_param.h"
#include "exc/exc_base.h"
#include "support/file_mode.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/write_file.h"

namespace {

using configparserlib::CConfigParam;
using configparserlib::CIniFileParser;
using configparserlib::CParamRecord;
using Records = CIniFileParser::Records;

// Builds a plain CParamRecord, which Save always writes as a live key.
std::shared_ptr<CParamRecord> Record(const std::string& group, const std::string& name,
                                     const std::string& value, const std::string& description = "") {
  return std::make_shared<CParamRecord>(CUtf8String(group), CUtf8String(name), CUtf8String(value),
                                        CUtf8String(description));
}

// Lists the entries of a directory so tests can show that no temporary file was left behind.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// "group.name=value|description" per record, in list order.
std::vector<std::string> Flatten(const Records& records) {
  std::vector<std::string> flat;
  for (const auto& record : records) {
    flat.push_back(record->GetGroup() + "." + record->GetName() + "=" + record->GetValue() + "|" +
                   record->GetDescription());
  }
  return flat;
}

// Returns the exception text, or an empty string when Save succeeded, so whole messages can be
// compared.
std::string ErrorOfSave(const std::string& path, const Records& records,
                        const std::vector<std::string>& header = {}) {
  try {
    CIniFileParser(CUtf8String(path)).Save(records, header);
  } catch (const exc::exc_base_t& e) {
    return e.what();
  }
  return "";
}

// Same as ErrorOfSave, for Load.
std::string ErrorOfLoad(const std::string& path) {
  try {
    CIniFileParser(CUtf8String(path)).Load();
  } catch (const exc::exc_base_t& e) {
    return e.what();
  }
  return "";
}

// Each test gets its own temporary directory. Saved and LoadText reuse fixed file names, so
// repeated calls overwrite one file.
class CIniFileParserTest : public ::testing::Test {
 protected:
  std::string Saved(const Records& records, const std::vector<std::string>& header) {
    const std::string path = m_dir.file("saved.ini");
    CIniFileParser(CUtf8String(path)).Save(records, header);
    return read_file(path);
  }

  Records LoadText(const std::string& text) {
    const std::string path = m_dir.file("load.ini");
    write_file(path, text);
    return CIniFileParser(CUtf8String(path)).Load();
  }

  scoped_temp_dir_t m_dir;
};

// Header lines become "# h1" and "# ", then a blank line. "[A]" sorts before "[a]", and a
// description becomes a comment above its key. Inside "[a]" the list order holds: "k2" is at its
// default "d" and so written as "# k2 = d", and an empty value gives "e = ". A blank line follows
// every key.
TEST_F(CIniFileParserTest, SaveWritesTheCommentedLayoutByteForByte) {
  const Records records = {
      std::make_shared<CConfigParam>(CUtf8String("a"), CUtf8String("k2"), CUtf8String("d"), CUtf8String(""),
                                     false),
      Record("A", "k", "v", "desc"),
      Record("a", "e", "", ""),
  };
  EXPECT_EQ("# h1\n# \n\n[A]\n# desc\nk = v\n\n[a]\n# k2 = d\n\ne = \n\n", Saved(records, {"h1", ""}));
}

TEST_F(CIniFileParserTest, SaveOfEdgeLayouts) {
  // No records and no header give an empty file; a header alone is followed by one blank line.
  EXPECT_EQ("", Saved({}, {}));
  EXPECT_EQ("# h\n\n", Saved({}, {"h"}));
  // Records of one group given far apart share one section, in list order; "ab" after "a".
  EXPECT_EQ("[a]\nx = 1\n\ny = 3\n\n[ab]\nz = 2\n\n",
            Saved({Record("a", "x", "1"), Record("ab", "z", "2"), Record("a", "y", "3")}, {}));
  // Values are written verbatim: no placeholder, quote or comment mark means anything.
  EXPECT_EQ("[g]\nk = 50%1 # ; \"q\" \n\n", Saved({Record("g", "k", "50%1 # ; \"q\" ")}, {}));
  // Group names sort by unsigned bytes.
  EXPECT_EQ("[Z]\nk = 1\n\n[z]\nk = 2\n\n[\xC3\xA9]\nk = 3\n\n",
            Saved({Record("\xC3\xA9", "k", "3"), Record("z", "k", "2"), Record("Z", "k", "1")}, {}));
}

// After a round trip the parameter at its default is gone and descriptions come back empty.
// Leading spaces of "  false" are trimmed. Sections come back sorted, but keys inside "backup"
// keep their given order, "list" before "empty".
TEST_F(CIniFileParserTest, SaveThenLoadGivesTheLiveRecordsInSectionThenKeyOrder) {
  auto atDefault = std::make_shared<CConfigParam>(CUtf8String("core"), CUtf8String("logsFolder"),
                                                  CUtf8String("/var/log/oskel"), CUtf8String("Logs"), true);
  auto modified = std::make_shared<CConfigParam>(CUtf8String("core"), CUtf8String("logsMaxSize"),
                                                 CUtf8String("15728640"), CUtf8String("Size"), true);
  modified->SetValue(CUtf8String("1024"));
  const Records records = {Record("general", "fipsMode", "  false"), atDefault, modified,
                           Record("backup", "list", "a;b"), Record("backup", "empty", "")};
  const std::string path = m_dir.file("round.ini");
  CIniFileParser parser{CUtf8String(path)};
  // The header is written as a comment, so Load returns nothing for it.
  parser.Save(records, {"header"});
  EXPECT_EQ((std::vector<std::string>{"backup.list=a;b|", "backup.empty=|", "core.logsMaxSize=1024|",
                                      "general.fipsMode=false|"}),
            Flatten(parser.Load()));
}

// CRLF line ends work and keys before any section are dropped. "#" and ";" mid-value stay in the
// value, and spaces around keys and values are trimmed. Key case matters, so K and k are two keys.
// Lines starting with "#" or ";" are comments even when indented. Text after "]" is ignored. Only
// the first "=" splits. Quotes and backslashes are literal.
TEST_F(CIniFileParserTest, LoadReadsBoostsIniDialect) {
  struct Case {
    std::string text;
    std::vector<std::string> records;
  } cases[] = {
      {"[s]\r\nk = v\r\n\r\n[t]\r\nx=1\r\n", {"s.k=v|", "t.x=1|"}},
      {"top = 1\n[s]\nk = v\n", {"s.k=v|"}},
      {"[s]\nk = x # y ; z\n", {"s.k=x # y ; z|"}},
      {"[s]\n  k  =  v  \n", {"s.k=v|"}},
      {"[s]\nK = 1\nk = 2\n", {"s.K=1|", "s.k=2|"}},
      {"[s]\n# k = 1\n; j = 2\n  # i = 3\n", {}},
      {"[ s ] trailing\nk = a = b\n", {"s.k=a = b|"}},
      {"[empty]\n[s]\nk =\n", {"s.k=|"}},
      {"[s]\nk = 'q' \"\\n\"\n", {"s.k='q' \"\\n\"|"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.records, Flatten(LoadText(c.text))) << c.text;
}

// Reader errors read "path(line): reason", followed by the parser's trace line.
TEST_F(CIniFileParserTest, LoadFailuresCarryTheReaderTextAndTheTrace) {
  const std::string path = m_dir.file("load.ini");
  const std::string trace = "\n--tr:CIniFileParser: Failed to read config file [" + path + "].";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"[s]\nk = 1\nk = 2\n", path + "(3): duplicate key name"},
      {"[s]\nk = 1\n[s]\n", path + "(3): duplicate section name"},
      {"[s\n", path + "(1): unmatched '['"},
      {"[s]\n= v\n", path + "(2): key expected"},
      {"[s]\njust text\n", path + "(2): '=' character not found in line"},
  };
  for (const Case& c : cases) {
    write_file(path, c.text);
    EXPECT_EQ(c.error + trace, ErrorOfLoad(path)) << c.text;
  }
  // A missing file gets its own "is not found" message instead of the reader's.
  const std::string missing = m_dir.file("missing.ini");
  EXPECT_EQ("File [" + missing + "] is not found.\n--tr:CIniFileParser: Failed to read config file [" +
                missing + "].",
            ErrorOfLoad(missing));
}

// What is at the path but cannot be read fails as Boost's reader says a file it cannot open does,
// with the reason, where there is one, beside it.
TEST_F(CIniFileParserTest, WhatIsThereButCannotBeReadIsAFileThatCannotBeOpened) {
  const std::string dangling = m_dir.file("dangling.ini");
  // A link to nothing gives the bare "cannot open file" with no reason line.
  ASSERT_EQ(0, ::symlink(m_dir.file("nowhere").c_str(), dangling.c_str()));
  const std::string directory = m_dir.file("directory.ini");
  ASSERT_EQ(0, ::mkdir(directory.c_str(), 0700));
  const std::string fifo = m_dir.file("fifo.ini");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string huge = m_dir.file("huge.ini");
  write_file(huge, "[s]\n");
  // (64 << 20) + 1 is 67108865 bytes, one over the 67108864 the message names. Truncation grows
  // the file without writing the bytes.
  ASSERT_EQ(0, ::truncate(huge.c_str(), (64 << 20) + 1));
  struct Case {
    std::string path;
    std::string reason;
  } const cases[] = {
      {dangling, ""},
      {directory, "File [" + directory + "] is not a regular file.\n"},
      {fifo, "File [" + fifo + "] is not a regular file.\n"},
      {huge, "File [" + huge + "] is larger than 67108864 bytes.\n"},
  };
  for (const Case& c : cases) {
    // Every case shares the reader's "cannot open file" line, any reason, then the trace line.
    EXPECT_EQ(c.path + ": cannot open file\n" + c.reason +
                  "--tr:CIniFileParser: Failed to read config file [" + c.path + "].",
              ErrorOfLoad(c.path));
  }
}

// Both umasks still give mode 0600.
TEST_F(CIniFileParserTest, ANewFileIsPrivateWhateverTheUmask) {
  for (const mode_t mask : {mode_t(0), mode_t(022)}) {
    const scoped_umask_t umask(mask);
    const std::string path = m_dir.file("new" + std::to_string(mask) + ".ini");
    CIniFileParser(CUtf8String(path)).Save({Record("s", "k", "v")}, {});
    EXPECT_EQ(0600u, mode_of(path)) << mask;
  }
  // Exactly the two saved files remain, so no temporary file was left.
  EXPECT_EQ(2u, DirectoryEntries(m_dir.path()).size());
}

// The test starts from mode 0640. Only root can give the file another owner, so the ownership
// check runs only as root.
TEST_F(CIniFileParserTest, AnExistingFileKeepsOwnerGroupAndMode) {
  const std::string path = m_dir.file("oskel.ini");
  write_file(path, "old");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  }
  CIniFileParser(CUtf8String(path)).Save({Record("s", "k", "v")}, {});
  struct stat info;
  ASSERT_EQ(0, ::lstat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  if (root) {
    EXPECT_EQ(65534u, info.st_uid);
    EXPECT_EQ(65534u, info.st_gid);
  }
  EXPECT_EQ("[s]\nk = v\n\n", read_file(path));
}

// The link's target keeps its text, and the path becomes a regular file with mode 0600 like a new
// one.
TEST_F(CIniFileParserTest, ALinkAtThePathIsReplacedNotWrittenThrough) {
  const std::string target = m_dir.file("target");
  const std::string path = m_dir.file("oskel.ini");
  write_file(target, "target text");
  ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
  CIniFileParser(CUtf8String(path)).Save({Record("s", "k", "v")}, {});
  EXPECT_EQ("target text", read_file(target));
  struct stat info;
  ASSERT_EQ(0, ::lstat(path.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_EQ("[s]\nk = v\n\n", read_file(path));
}

// The save runs in a child process limited to 16-byte files, so writing the 100-character value
// fails. The child sends its error text back through a pipe and exits 0 only if Save threw.
TEST_F(CIniFileParserTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string path = m_dir.file("oskel.ini");
  const std::string old = "[s]\nk = old\n\n";
  write_file(path, old);
  int pipeFds[2];
  ASSERT_EQ(0, ::pipe(pipeFds));
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    ::close(pipeFds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first, so going over the limit makes the write fail with "File too large"
    // instead of killing the child.
    const struct rlimit limit = {16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = ErrorOfSave(path, {Record("s", "k", std::string(100, 'x'))});
    // A pipe is no file: the size limit does not apply to it.
    (void)!::write(pipeFds[1], error.data(), error.size());
    ::_exit(error.empty() ? 1 : 0);
  }
  ::close(pipeFds[1]);
  std::string error;
  char buffer[512];
  // Reads until the child's end of the pipe is closed by its exit.
  for (ssize_t count; (count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, count);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
  // A position of 0 means the message begins with the write error.
  EXPECT_EQ(0u, error.find("File too large\nFailed to write the temporary file [")) << error;
  EXPECT_NE(std::string::npos, error.find("\nUnable to store config file [" + path + "].")) << error;
  // The old file is untouched, and the directory holds only it.
  EXPECT_EQ(old, read_file(path));
  EXPECT_EQ(std::vector<std::string>{"oskel.ini"}, DirectoryEntries(m_dir.path()));
}

// Group, key, value, description and header are all checked before writing. An existing file keeps
// "old", a missing one is not created, and no temporary file remains. Line breaks appear escaped
// in messages. The value text is never quoted, as the "secret" search shows.
TEST_F(CIniFileParserTest, LineBreaksAndNulsAreRefusedBeforeAnythingIsWritten) {
  const std::string existing = m_dir.file("existing.ini");
  const std::string missing = m_dir.file("missing.ini");
  write_file(existing, "old");
  struct Case {
    Records records;
    std::vector<std::string> header;
    std::string error;
  } cases[] = {
      {{Record("g\nh", "k", "v")},
       {},
       "Group name [g\\nh] holds a line feed, which a line of an INI file cannot hold."},
      {{Record("g", "k\r", "v")},
       {},
       "Key name [k\\r] in group [g] holds a carriage return, which a line of an INI "
       "file cannot hold."},
      {{Record("g", "k", std::string("se\0cret", 7))},
       {},
       "Value of key [k] in group [g] holds a NUL character, "
       "which a line of an INI file cannot hold."},
      {{Record("g", "ok", "v"), Record("g", "k", "secret\n[core]\nagentPath = /x")},
       {},
       "Value of key [k] in group "
       "[g] holds a line feed, which "
       "a line of an INI file cannot "
       "hold."},
      {{Record("g", "k", "v", "two\nlines")},
       {},
       "Description of key [k] in group [g] holds a line feed, which a "
       "line of an INI file cannot hold."},
      {{}, {"ok", "bad\n"}, "Header line 2 holds a line feed, which a line of an INI file cannot hold."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error + "\nUnable to store config file [" + existing + "].",
              ErrorOfSave(existing, c.records, c.header));
    EXPECT_EQ("old", read_file(existing));
    EXPECT_EQ(c.error + "\nUnable to store config file [" + missing + "].",
              ErrorOfSave(missing, c.records, c.header));
    EXPECT_FALSE(boost::filesystem::exists(missing));
    EXPECT_EQ(std::string::npos, ErrorOfSave(existing, c.records, c.header).find("secret"));
  }
  EXPECT_EQ(std::vector<std::string>{"existing.ini"}, DirectoryEntries(m_dir.path()));
}

// The system's error text comes first, then the temporary-file line, then the store line.
TEST_F(CIniFileParserTest, ASaveIntoAMissingDirectoryFailsWithThePath) {
  const std::string path = m_dir.file("none/oskel.ini");
  const std::string error = ErrorOfSave(path, {Record("s", "k", "v")});
  EXPECT_EQ("No such file or directory\nFailed to create a temporary file beside [" + path +
                "].\nUnable to store config file [" + path + "].",
            error);
}

}  // namespace
