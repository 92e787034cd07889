/*
 * Tests io::process_stream against real shell commands. Each test opens a stream to a command's
 * output or input, reads or writes through it, and checks the results and the exception texts. The
 * tests cover line reading, exact-length reads, the wait status close() returns, writing into a
 * command, and refusals after close or in the wrong direction. The read_lines helper and the case
 * table let one test run many outputs through the same sequence of readLine calls.
 */
#include "io/process_stream.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "exc/exc_base.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

// Calls readLine `calls` times on one stream and records each line with its return value. Every
// line starts as "stale", so a call that left the string untouched would show "stale" instead of
// the "" the cases expect after the end.
std::vector<std::pair<std::string, bool>> read_lines(const std::string& command, int calls) {
  io::process_stream_ptr_t stream = io::process_stream::open_for_read(command);
  std::vector<std::pair<std::string, bool>> lines;
  for (int i = 0; i < calls; ++i) {
    std::string line = "stale";
    const bool got = stream->readLine(line);
    lines.emplace_back(line, got);
  }
  return lines;
}

typedef std::vector<std::pair<std::string, bool>> lines_t;

// The cases expect a trailing "\r\n" to be dropped like "\n", a last line without "\n" to still be
// returned, and a command with no output to fail the first call. The 200-character line is longer
// than one 64-byte piece, so it must be joined from several.
TEST(ProcessStreamReadLine, LinesAsTheCommandPrintsThem) {
  const std::string long_line(200, 'x');
  struct Case {
    std::string command;
    lines_t expected;
  } cases[] = {
      {"printf 'word\\n'", {{"word", true}, {"", false}}},
      {"printf 'word'", {{"word", true}, {"", false}}},
      {"printf '" + long_line + "\\n'", {{long_line, true}, {"", false}}},
      {"printf 'a\\r\\n\\r\\nb\\n'", {{"a", true}, {"", true}, {"b", true}, {"", false}}},
      // The carriage return is the 63rd character, the last one fgets' 64-byte piece holds.
      {"printf '" + std::string(62, 'c') + "\\r\\nz\\n'",
       {{std::string(62, 'c'), true}, {"", true}, {"z", true}, {"", false}}},
      {"true", {{"", false}}},
  };
  // Each case asks for exactly as many calls as it has expected entries, so the last entry checks
  // what readLine answers once the output is spent.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, read_lines(c.command, static_cast<int>(c.expected.size()))) << c.command;
  }
}

// read() must fill the whole buffer. Four bytes of output for a ten-byte request is reported as an
// exception, not as a short count.
TEST(ProcessStreamRead, ShortOutputFails) {
  io::process_stream_ptr_t stream = io::process_stream::open_for_read("printf abcd");
  char buffer[10];
  try {
    stream->read(buffer, sizeof(buffer));
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("process_stream::read(): Failed to read from stream", e.what());
  }
}

// When the output and the buffer have the same size, read returns the full length of 4.
TEST(ProcessStreamRead, ExactLength) {
  io::process_stream_ptr_t stream = io::process_stream::open_for_read("printf abcd");
  char buffer[4];
  EXPECT_EQ(4u, stream->read(buffer, sizeof(buffer)));
  EXPECT_EQ("abcd", std::string(buffer, 4));
}

// close() hands back the raw wait status, decoded here with WIFEXITED and WEXITSTATUS, so "exit 3"
// gives 3. After that, close, read and readLine each throw their own message.
TEST(ProcessStreamClose, ReturnsTheWaitStatusOnceThenRefuses) {
  io::process_stream_ptr_t stream = io::process_stream::open_for_read("exit 3");
  const int status = stream->close();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(3, WEXITSTATUS(status));
  try {
    stream->close();
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("process_stream is already closed", e.what());
  }
  char byte;
  try {
    stream->read(&byte, 1);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("process_stream::read(): Failed to read from process stream: Stream is already closed",
                 e.what());
  }
  std::string line;
  try {
    stream->readLine(line);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("process_stream::readLine(): Failed to read from process stream: Stream is already closed",
                 e.what());
  }
}

// Writing goes to the command's standard input, and cat copies "hello" into a temporary file. A
// status of 0 from close means cat exited normally. A second, reading stream checks the file, and
// readLine returns the text even though no newline was written.
TEST(ProcessStreamWrite, WritesTheCommandsInput) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("out.txt");
  io::process_stream_ptr_t stream = io::process_stream::open_for_write("cat > '" + target + "'");
  EXPECT_EQ(5u, stream->write("hello", 5));
  stream->flush();
  EXPECT_EQ(0, stream->close());
  std::string line;
  io::process_stream_ptr_t check = io::process_stream::open_for_read("cat '" + target + "'");
  EXPECT_TRUE(check->readLine(line));
  EXPECT_EQ("hello", line);
}

// The direction is fixed at open. A reader refuses write, and a writer refuses read and readLine,
// each with its own message, which is compared through what_of.
TEST(ProcessStream, WrongDirectionIsRefused) {
  io::process_stream_ptr_t reader = io::process_stream::open_for_read("true");
  io::process_stream_ptr_t writer = io::process_stream::open_for_write("cat > /dev/null");
  char byte = 'x';
  std::string line;
  EXPECT_EQ("process_stream::write(): Failed to write into process stream: Stream opened for read",
            what_of<exc::exc_base_t>([&] { reader->write(&byte, 1); }));
  EXPECT_EQ("process_stream::read(): Failed to read from process stream: Stream opened for write",
            what_of<exc::exc_base_t>([&] { writer->read(&byte, 1); }));
  EXPECT_EQ("process_stream::readLine(): Failed to read from process stream: Stream opened for write",
            what_of<exc::exc_base_t>([&] { writer->readLine(line); }));
}

}  // namespace
