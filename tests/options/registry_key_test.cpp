#include "options/registry_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/exc_base.h"
#include "logging/standard_sections.h"
#include "options/etc_config.h"
#include "support/allocation_watch.h"
#include "support/log_lines.h"
#include "support/memory_receiver.h"
#include "support/sanitizer_build.h"
#include "support/scoped_temp_dir.h"
#include "text/unicode_to_utf8.h"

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
                                        "blank =\n"
                                        "N\xC3\xA4me = w\xC3\xA9rt \xE2\x82\xAC\n"
                                        // Overlong forms, read as the characters the decoder makes of
                                        // them: '/' in a name; a blank, a tab, a line feed, '=' and
                                        // '#', which trim, split and comment as those characters do.
                                        "o\xC0\xAF = overlong\n"
                                        "\xE0\x80\xA0trimmed\xC0\x8A =\xC0\x89 value \xC0\xA0\n"
                                        "split\xC0\xBD"
                                        "at the overlong =\n"
                                        "\xC0\xA3 a comment\n"));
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
      {L"N\u00e4ME", L"w\u00e9rt \u20ac"},
      {L"O/", L"overlong"},
      {L"trimmed", L"value"},
      {L"split", L"at the overlong ="},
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
  // A long line is one line, whatever its length.
  EXPECT_EQ("Incorrect string at line 2: 'justtext'\n--tr:Failed to parse configuration file",
            failure_of("k=" + std::string(2998, 'v') + "\njusttext\n"));
  const std::string bad_utf8 = failure_of("k=\xC3\n");
  EXPECT_EQ(0u, bad_utf8.find("Multibyte UTF8 string cannot be converted to unicode string."));
  EXPECT_EQ("\n--tr:Failed to parse configuration file", bad_utf8.substr(bad_utf8.rfind('\n')));
}

// The file is refused for its first faulty line, whatever comes after it.
TEST_F(OptionsFile, TheFirstFaultyLineIsTheOneReported) {
  struct Case {
    std::string text;
    std::string error;
  } const cases[] = {
      {"a=1\nA=2\njusttext\n", "Option is duplicated at line 2: 'A=2'"},
      {"a=1\njusttext\nA=2\n", "Incorrect string at line 2: 'justtext'"},
      {"a=1\nA=2\nb=\xC3\n", "Option is duplicated at line 2: 'A=2'"},
      {"a=1\nb=\xC3\nA=2\n",
       "Multibyte UTF8 string cannot be converted to unicode string. Source string: [b=\xC3\n]."},
      {"x=1\ny=1\nz=1\nY=2\nX=2\nx=3\ny=3\n", "Option is duplicated at line 4: 'Y=2'"},
      {"x=1\nx=2\nx=3\ny=1\ny=2\n", "Option is duplicated at line 2: 'x=2'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error + "\n--tr:Failed to parse configuration file", failure_of(c.text)) << c.text;
  }
}

TEST_F(OptionsFile, MissingFileIsEmptyAndWhatCannotBeReadFailsAsAFailedRead) {
  const std::string dangling = dir_.file("dangling");
  ASSERT_EQ(0, ::symlink(dir_.file("nowhere").c_str(), dangling.c_str()));
  EXPECT_FALSE(lin::lin_etcconfig_t::Parse(dir_.file("missing")));
  EXPECT_FALSE(lin::lin_etcconfig_t::Parse(dangling));

  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  const std::string huge = dir_.file("huge");
  std::ofstream(huge) << "a=1\n";
  ASSERT_EQ(0, ::truncate(huge.c_str(), (64 << 20) + 1));
  struct Case {
    std::string path;
    std::string reason;
  } const cases[] = {
      {dir_.path(), "File [" + dir_.path() + "] is not a regular file."},
      {fifo, "File [" + fifo + "] is not a regular file."},
      {huge, "File [" + huge + "] is larger than 67108864 bytes."},
  };
  for (const Case& c : cases) {
    log_lines_t lines;
    const lin::registry_key_t key(c.path);
    EXPECT_FALSE(key.IsOpen()) << c.path;
    EXPECT_EQ((std::vector<std::string>{"         | " + c.path + " was found.",
                                        "         | WARN|Unable to read configuration",
                                        "         | >>  |Error reading file", "         | >>  |" + c.reason,
                                        "         | >>  |--tr:Failed to parse configuration file"}),
              lines.With("|"))
        << c.path;
  }
}

// Writes a large file and says why it could not, empty when it could: a temporary folder without the
// room for it must fail the test as "No space left on device", not as a file of another size.
class large_file_writer_t {
 public:
  explicit large_file_writer_t(const std::string& path)
      : m_path(path), m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (m_fd < 0) fail("cannot create ");
  }
  ~large_file_writer_t() {
    if (m_fd >= 0) ::close(m_fd);
  }
  large_file_writer_t(const large_file_writer_t&) = delete;
  large_file_writer_t& operator=(const large_file_writer_t&) = delete;

  void write(const char* bytes, size_t size) {
    while (m_failure.empty() && size > 0) {
      const ssize_t put = ::write(m_fd, bytes, size);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        fail("cannot write ");
        return;
      }
      bytes += put;
      size -= size_t(put);
    }
  }
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }

  // The first failure, or the failure to close.
  std::string finish() {
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_failure.empty()) fail("cannot close ");
    m_fd = -1;
    return m_failure;
  }

 private:
  void fail(const char* what) {
    if (m_failure.empty()) m_failure = what + m_path + ": " + std::strerror(errno);
  }

  std::string m_path;
  int m_fd;
  std::string m_failure;
};

// A file of `size` bytes: `head`, `filler` up to the size, then `tail`. Why it could not be written,
// empty when it was.
std::string write_long_line(const std::string& path, size_t size, const std::string& head, char filler,
                            const std::string& tail) {
  large_file_writer_t out(path);
  out.write(head);
  const std::string block(64 * 1024, filler);
  size_t left = size - head.size() - tail.size();
  for (; left > block.size(); left -= block.size()) out.write(block);
  out.write(block.data(), left);
  out.write(tail);
  return out.finish();
}

// A file of `size` bytes of lines "<name>=<value>\n", each name `width` characters of a numbering in
// digits and lower-case letters (names are read in lower case), each value `value` bytes; the last
// line takes what is left over. Why it could not be written, empty when it was.
std::string write_short_lines(const std::string& path, size_t size, size_t width, size_t value) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  text.reserve(size);
  const size_t line = width + value + 2;
  for (size_t number = 0; text.size() + line + 16 <= size; ++number) {
    size_t rest = number;
    for (size_t i = 0; i < width; ++i, rest /= 36) text += kDigits[rest % 36];
    text += '=';
    text.append(value, 'v');
    text += '\n';
  }
  text += "last-line=";
  text.append(size - text.size() - 1, 'v');
  text += '\n';
  large_file_writer_t out(path);
  out.write(text);
  return out.finish();
}

// A file costs its text, its names and values once more in one block, and a few bytes an option,
// whatever the shape of its lines: a line is neither widened nor copied whole on its way to the
// options, nor into the error text of a file that is refused, and an option costs no node or string
// of its own (which for short lines cost ten times the file). Long lines at the size limit, where one
// line is one large block; short lines cost the same share of any size, at a quarter of it.
//
// The sanitizer builds read an eighth of each size: the whole size takes minutes there, past the test
// timeout under ThreadSanitizer. The costs are shares of the size, and the fixed allowance on top
// (64 KiB, the reader's pieces of a few KiB and the allocator's rounding) stays under 4% of the
// smallest file, far below the whole copy of the size that each of those faults adds.
TEST_F(OptionsFile, AFileTakesAtMostThreeTimesItsSizeToReadWhateverItsLines) {
  const size_t large = (64u << 20) / (test_build::kSanitizerBuild ? 8 : 1);
  const std::string path = dir_.file("OskelAgentConfig");
  struct Case {
    std::string what;
    size_t size;
    std::function<std::string(size_t)> write;
    bool opens;
    double times;
  } const cases[] = {
      {"a long value", large,
       [&](size_t size) { return write_long_line(path, size, "LongOption = ", 'v', "\n"); }, true, 2},
      {"a long name", large, [&](size_t size) { return write_long_line(path, size, "", 'N', "=1\n"); }, true,
       2},
      {"a long line without '='", large,
       [&](size_t size) { return write_long_line(path, size, "", 'x', "\n"); }, false, 1},
      {"a long line ending in a byte that is not UTF-8", large,
       [&](size_t size) { return write_long_line(path, size, "k=", 'x', "\xFF"); }, false, 1},
      // Names of five letters are about the shortest that the lines of the full size can have: names
      // are unique.
      {"short lines of five-letter names", large / 4,
       [&](size_t size) { return write_short_lines(path, size, 5, 0); }, true, 3},
      {"short lines of names and values", large / 4,
       [&](size_t size) { return write_short_lines(path, size, 8, 8); }, true, 2.5},
  };
  for (const Case& c : cases) {
    ASSERT_EQ("", c.write(c.size)) << c.what;
    ASSERT_EQ(c.size, std::filesystem::file_size(path)) << c.what;
    crypto_test::allocation_watch_t watch;
    {
      const lin::registry_key_t key(path);
      EXPECT_EQ(c.opens, key.IsOpen()) << c.what;
    }
    const size_t peak = watch.peak_bytes();
    // Beyond the figure: the allocator's rounding of the large blocks, and the small ones.
    EXPECT_LE(peak, static_cast<size_t>(c.times * c.size) + 64 * 1024) << c.what;
    EXPECT_GE(peak, c.size) << c.what;
  }
}

// Error texts quote the start of a long line, cut before a whole character.
TEST_F(OptionsFile, ErrorTextsQuoteTheStartOfALongLine) {
  const std::string start = std::string(2046, 'x');
  const std::string trace = "\n--tr:Failed to parse configuration file";
  struct Case {
    std::string text;
    std::string error;
  } const cases[] = {
      {start + "x\n", "Incorrect string at line 1: '" + start + "x'"},
      {start + "\xC3\xA9zz\n", "Incorrect string at line 1: '" + start + "[... 4 bytes cut ...]'"},
      {"K=1\nk=" + std::string(4000, 'y') + "\n",
       "Option is duplicated at line 2: 'k=" + std::string(2045, 'y') + "[... 1,955 bytes cut ...]'"},
      {start + "\xC3\xFF", "Multibyte UTF8 string cannot be converted to unicode string. Source string: [" +
                               start + "\xC3[... 1 bytes cut ...]]."},
      // A secret line is quoted by its name, and that only in part when it is long.
      {std::string(3000, 'x') + "PassWord\n", "Incorrect string at line 1: '***'"},
      {start + "passw=1\n" + std::string(3000, ' ') + start + "PASSW  =secret\n",
       "Option is duplicated at line 2: '" + start + "P[... 4 bytes cut ...]'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error + trace, failure_of(c.text)) << c.error;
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

namespace {

TEST_F(OptionsFile, CommentsOnlyGiveAnOpenKeyWithNothingToRead) {
  const lin::registry_key_t key(write("# first\n\n   \t\n  # indented\n"));
  ASSERT_TRUE(key.IsOpen());
  bool flag = true;
  int32_t number = 5;
  std::string text = "kept";
  EXPECT_FALSE(key.GetBool(L"first", flag));
  EXPECT_FALSE(key.GetInt32(L"# first", number));
  EXPECT_FALSE(key.GetString(L"indented", text));
  EXPECT_TRUE(flag);
  EXPECT_EQ(5, number);
  EXPECT_EQ("kept", text);
}

TEST_F(OptionsFile, MissingFileWritesNoLine) {
  log_lines_t lines;
  const lin::registry_key_t key(dir_.file("missing"));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(std::vector<std::string>{}, lines.With(""));
}

TEST_F(OptionsFile, LongValueReadsBackWhole) {
  const std::string long_value(100000, 'x');
  const lin::registry_key_t key(write("before=1\nLong = " + long_value + "\nafter=2\n"));
  std::string value;
  ASSERT_TRUE(key.GetString(L"long", value));
  EXPECT_EQ(long_value, value);
  int32_t after = 0;
  EXPECT_TRUE(key.GetInt32(L"after", after));
  EXPECT_EQ(2, after);
}

TEST_F(OptionsFile, SecretLinesAreQuotedByTheirNameOnly) {
  EXPECT_EQ(
      "Option is duplicated at line 2: 'ObjectStorageTlsRevocationCheckProxyPassword'\n"
      "--tr:Failed to parse configuration file",
      failure_of("ObjectStorageTlsRevocationCheckProxyPassword=s3cr3t\n"
                 "  ObjectStorageTlsRevocationCheckProxyPassword = s3cr3t\n"));
  EXPECT_EQ("Incorrect string at line 1: '***'\n--tr:Failed to parse configuration file",
            failure_of("MyPassword s3cr3t\n"));
  EXPECT_EQ(
      "Multibyte UTF8 string cannot be converted to unicode string. Source string: [DbPASSWORD].\n"
      "--tr:Failed to parse configuration file",
      failure_of("a=1\n DbPASSWORD = s3cr3t\xC3\n"));
  // The name decides: a password-like value under another name is ordinary text.
  EXPECT_EQ("Option is duplicated at line 2: 'user=passw0rd'\n--tr:Failed to parse configuration file",
            failure_of("user=passw0rd\nuser=passw0rd\n"));
}

TEST_F(OptionsFile, TypedReadsConvertAsDocumented) {
  const lin::registry_key_t key(
      write("on=on\nyes=YES\ntrue=True\noff=off\nno=No\nfalse=FALSE\nseven=7\nzero=0\nletters=x\nempty=\n"
            "minus=-1\nbig=70000\nhuge=18446744073709551615\nwide=caf\xC3\xA9\n"));
  struct BoolCase {
    const wchar_t* name;
    bool expected;
  } bools[] = {{L"on", true},     {L"yes", true},   {L"true", true},  {L"off", false},     {L"no", false},
               {L"false", false}, {L"seven", true}, {L"zero", false}, {L"letters", false}, {L"empty", false}};
  for (const BoolCase& c : bools) {
    bool logged = !c.expected;
    bool strict = !c.expected;
    EXPECT_TRUE(key.GetBool(c.name, logged));
    EXPECT_TRUE(key.ReadBool(c.name, strict));
    EXPECT_EQ(c.expected, logged) << util::unicode_to_utf8(c.name);
    EXPECT_EQ(c.expected, strict) << util::unicode_to_utf8(c.name);
  }
  uint32_t unsigned32 = 0;
  EXPECT_TRUE(key.GetUInt32(L"minus", unsigned32));
  EXPECT_EQ(4294967295u, unsigned32);
  int32_t signed32 = 0;
  EXPECT_TRUE(key.ReadInt32(L"minus", signed32));
  EXPECT_EQ(-1, signed32);
  int16_t short_value = 0;
  EXPECT_TRUE(key.GetInt16(L"big", short_value));
  EXPECT_EQ(static_cast<int16_t>(70000), short_value);
  int64_t huge = 0;
  EXPECT_TRUE(key.ReadInt64(L"HUGE", huge));
  EXPECT_EQ(-1, huge);
  std::string narrow;
  std::wstring wide;
  EXPECT_TRUE(key.ReadString(L"wide", narrow));
  EXPECT_TRUE(key.GetWString(L"wide", wide));
  EXPECT_EQ("caf\xC3\xA9", narrow);
  EXPECT_EQ(L"caf\u00e9", wide);
}

TEST_F(OptionsFile, StrictReadersLetFailuresThrough) {
  const lin::registry_key_t key(write("empty=\n"));
  int64_t value = 3;
  try {
    key.ReadInt64(L"empty", value);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ("Cannot convert string value to unsigned integer. Given string: [].", e.what());
  }
  EXPECT_EQ(3, value);
  EXPECT_FALSE(key.ReadInt64(L"missing", value));

  const lin::registry_key_t closed(dir_.file("missing"));
  bool flag = false;
  EXPECT_FALSE(closed.GetBool(L"x", flag));
  try {
    closed.ReadBool(L"x", flag);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("Options file key is not open.", e.what());
  }
}

}  // namespace
