/*
 * Integration tests that start real programs through the child process class and check what comes
 * back: exit codes, both output streams as gathered by reader threads, the start line written to a
 * log section, and failures raised as exceptions. The fixture gives every test an in-memory log
 * receiver and a section named "T". Its Run helper builds the child, closes standard input, starts
 * both readers and then waits, in that order. Further tests cover signal state, environment,
 * umask, descriptor closing, time-outs, destruction of a running child and the static signal-relay
 * hooks.
 */
#include "posix/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "exc/time_is_out_exc.h"
#include "logging/log_section.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using lines_t = std::vector<std::string>;
using clock_type = std::chrono::steady_clock;

// What one run yields: the value Wait returned and the text each reader gathered.
struct SRun {
  int32_t exitCode;
  std::string out;
  std::string err;
};

// A handler that does nothing. Unlike SIG_IGN, it makes the signal caught, so exec resets it to
// the default. Because it is installed without SA_RESTART, a blocked system call it interrupts
// fails with EINTR.
void IgnoreSignal(int) {}

// Where the handler below tells the process it ran in.
int g_handlerReport = -1;
// Writes the pid of whichever process runs the handler into the report pipe, so the test can tell
// parent from child. The result of write is discarded on purpose with the (void)! form.
void ReportHandlerProcess(int) {
  const pid_t self = getpid();
  (void)!write(g_handlerReport, &self, sizeof self);
}

class ChildProcess : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: receiver, then log, then section. So receiver
  // already exists when log is made from it.
  ChildProcess() : log(boost::make_shared<logging::log_t>(receiver)), section("T", log) {}

  // Every child built here logs under the fixture's section, so its lines start with "T".
  posix::SChildProcessParams Params(const std::vector<std::string>& args) {
    return posix::SChildProcessParams(args, section);
  }

  // Runs the child to its end with both readers on.
  SRun Run(const std::string& path, const posix::SChildProcessParams& params) {
    // Constructing the child starts the process.
    posix::CChildProcess child(path, params);
    // Closing standard input first lets a program that reads it see end of input instead of
    // keeping Wait blocked.
    child.CloseStdIn();
    auto out = boost::make_shared<std::string>();
    auto err = boost::make_shared<std::string>();
    child.StartOutputReaders(out, err);
    // The gathered strings are read only after Wait has returned.
    const int32_t code = child.Wait();
    return SRun{code, *out, *err};
  }

  SRun Shell(const std::string& script) { return Run("/bin/sh", Params({"-c", script})); }

  // Log lines without time stamp and thread column.
  lines_t Lines() const { return record_bodies(*receiver); }

  bool Logged(const std::string& text) const {
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  boost::shared_ptr<memory_receiver_t> receiver = boost::make_shared<memory_receiver_t>();
  boost::shared_ptr<logging::log_t> log;
  logging::log_section_t section;
};

// A missing program makes the child exit with the exec errno, 2 for ENOENT, and write the reason
// to its standard error.
TEST_F(ChildProcess, ProgramThatDoesNotExistExitsWithTheExecErrorAndSaysWhy) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("no-such-program");
  const SRun run = Run(path, Params({"x"}));
  EXPECT_EQ(2, run.exitCode);
  EXPECT_EQ("Failed to execute [" + path + "] in child process (errno: 2): " + std::strerror(ENOENT) + ".",
            run.err);
  EXPECT_EQ("", run.out);
}

TEST_F(ChildProcess, ProgramWithoutSlashIsFoundThroughPath) {
  // A name without a slash is looked up through PATH.
  const SRun run = Run("printf", Params({"found"}));
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("found", run.out);
}

TEST_F(ChildProcess, ReadersDropCarriageReturnsAndEndTheTextAtTheFirstNul) {
  struct Case {
    std::string script;
    std::string out;
    std::string err;
  };
  // Each reader drops every carriage return and keeps only the text before the first NUL. It goes
  // on reading after the NUL, though; otherwise the mebibyte case would fill the pipe and the
  // child could never finish.
  const Case cases[] = {
      {"printf 'a\\r\\nb\\n'", "a\nb\n", ""},
      {"printf 'abc\\000def'", "abc", ""},
      {"printf 'e1\\r\\n' >&2; printf 'o'", "o", "e1\n"},
      {"printf 'x\\000y' >&2", "", "x"},
      // Far more than a pipe holds after the NUL: the child must still be able to finish.
      {"printf '\\000'; head -c 1048576 /dev/zero | tr '\\000' x", "", ""},
      {"true", "", ""},
  };
  for (const Case& c : cases) {
    const SRun run = Shell(c.script);
    EXPECT_EQ(0, run.exitCode) << c.script;
    EXPECT_EQ(c.out, run.out) << c.script;
    EXPECT_EQ(c.err, run.err) << c.script;
  }
}

TEST_F(ChildProcess, LargeOutputArrivesWhole) {
  // 300000 bytes is more than a pipe holds at once, so the text arrives over many reads that must
  // all be joined.
  const SRun run = Shell("head -c 300000 /dev/zero | tr '\\000' y");
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ(std::string(300000, 'y'), run.out);
}

// Bytes of letters in lines ended by a carriage return and a line feed, with carriage returns also
// on both sides of the first 64 KiB and 128 KiB boundaries, where a reader that takes blocks splits.
std::string CrLfText(std::size_t size) {
  // Every 100-byte line holds 98 letters and then a CRLF: the byte with i % 100 == 98 becomes '\r'
  // and the one with 99 becomes '\n'.
  std::string text(size, 'x');
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
    if (i % 100 == 98) text[i] = '\r';
    if (i % 100 == 99) text[i] = '\n';
  }
  // All four positions fall inside a line of letters (65535 % 100 == 35, 131072 % 100 == 72), so
  // they add lone carriage returns on each side of the two boundaries.
  for (std::size_t at : {65535u, 65536u, 131071u, 131072u}) {
    if (at < size) text[at] = '\r';
  }
  return text;
}

std::string WithoutCarriageReturns(std::string text) {
  // The form a reader delivers text in once carriage returns are removed, used to build expected
  // values.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string WriteFile(const scoped_temp_dir_t& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(ChildProcess, MebibyteWithANulInTheMiddleEndsTheTextThereAndIsReadToTheEnd) {
  scoped_temp_dir_t dir;
  std::string bytes = CrLfText(1048576);
  // The first NUL sits at byte 524305. The second one, 1000 bytes later, shows that only the first
  // NUL ends the text.
  const std::size_t nul = 524288 + 17;
  bytes[nul] = '\0';
  bytes[nul + 1000] = '\0';
  const std::string path = WriteFile(dir, "nul", bytes);
  // The same bytes on both streams, one after the other: the child can finish only if each stream is
  // read on past its NUL.
  const SRun run = Shell("cat '" + path + "'; cat '" + path + "' >&2");
  EXPECT_EQ(0, run.exitCode);
  const std::string expected = WithoutCarriageReturns(bytes.substr(0, nul));
  // Sizes are compared first, and the contents with EXPECT_TRUE, so a failure prints a length or a
  // short message instead of two mebibyte strings.
  EXPECT_EQ(expected.size(), run.out.size());
  EXPECT_TRUE(expected == run.out) << "standard output differs";
  EXPECT_TRUE(expected == run.err) << "standard error differs";
}

TEST_F(ChildProcess, ChildFillingBothPipesAtOnceIsReadWhole) {
  scoped_temp_dir_t dir;
  std::string out = CrLfText(1048576);
  // Three bytes longer and reversed, so the error text differs from the output text. A reversed
  // CRLF becomes LF then CR, and the CR is still dropped.
  std::string err = CrLfText(1048576 + 3);
  std::reverse(err.begin(), err.end());
  const std::string outPath = WriteFile(dir, "out", out);
  const std::string errPath = WriteFile(dir, "err", err);
  struct Case {
    std::string script;
    std::string out;
    std::string err;
  };
  // Each stream far beyond what a pipe holds: both written at the same time, and in turns, where the
  // child blocks on one pipe until the other is read.
  const std::string chunk = out.substr(0, 200000);
  const std::string chunkPath = WriteFile(dir, "chunk", chunk);
  // In the first case two cats fill both pipes at the same time. In the second the shell
  // alternates 200000-byte chunks four times, so it blocks on one pipe whenever the other is not
  // being read.
  const Case cases[] = {
      {"cat '" + outPath + "' & cat '" + errPath + "' >&2; wait", out, err},
      {"for i in 1 2 3 4; do cat '" + chunkPath + "'; cat '" + chunkPath + "' >&2; done",
       chunk + chunk + chunk + chunk, chunk + chunk + chunk + chunk},
  };
  for (const Case& c : cases) {
    const SRun run = Shell(c.script);
    EXPECT_EQ(0, run.exitCode) << c.script;
    EXPECT_TRUE(WithoutCarriageReturns(c.out) == run.out) << c.script << ": standard output differs";
    EXPECT_TRUE(WithoutCarriageReturns(c.err) == run.err) << c.script << ": standard error differs";
  }
}

TEST_F(ChildProcess, StartLineMasksPasswords) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The value after "--password", and the part after "--password=", are shown as "***". In the
  // third case the second "--password" is masked as the first one's value, and "z" is masked too
  // because it follows a "--password".
  const Case cases[] = {
      {{"-o", "v", "--password", "s3cret"},
       "Creating child process: /bin/true with arguments: -o, v, --password, ***"},
      {{"--password=s3cret", "x"}, "Creating child process: /bin/true with arguments: --password=***, x"},
      {{"--password", "--password", "z"},
       "Creating child process: /bin/true with arguments: --password, ***, ***"},
      {{}, "Creating child process: /bin/true with arguments: "},
  };
  for (const Case& c : cases) {
    receiver->records.clear();
    Run("/bin/true", Params(c.args));
    // The section name is padded to nine columns and followed by "| ".
    EXPECT_EQ((lines_t{"T        | " + c.line}), Lines());
  }
}

TEST_F(ChildProcess, StartLineAsShellLineQuotesWhatTheShellWouldRead) {
  // As a shell line, arguments with spaces or quotes are single-quoted, with an inner quote
  // written as '"'"'. Characters from the plain set stay bare. The empty argument leaves only a
  // doubled space, and "***" is quoted because '*' is special to the shell.
  posix::SChildProcessParams params = Params({"a b", "it's", "plain-1.0_%+,./:=@", "", "--password", "pw"});
  params.SetLogAsShellLine(true);
  Run("/bin/true", params);
  EXPECT_EQ(
      (lines_t{
          "T        | Creating child process: /bin/true 'a b' 'it'\"'\"'s' plain-1.0_%+,./:=@  --password "
          "'***'"}),
      Lines());
}

TEST_F(ChildProcess, NoStartLineWhenLoggingIsOff) {
  posix::SChildProcessParams params = Params({});
  // With logging off, not even the start line is written.
  params.SetLogCommand(false);
  Run("/bin/true", params);
  EXPECT_EQ(lines_t{}, Lines());
}

TEST_F(ChildProcess, PipeDescriptorArgumentsReachTheChildButNotTheLog) {
  // In `sh -c`, the word "sh" becomes $0, so "$@" holds only what is appended after it.
  posix::SChildProcessParams params = Params({"-c", "printf '%s|' \"$@\"", "sh"});
  params.SetPipeFdsArgName("--fds");
  const SRun run = Run("/bin/sh", params);
  // The child receives the given name followed by one "number:number" argument, and neither
  // appears in the log line checked below.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("--fds\\|[0-9]+:[0-9]+\\|"))) << run.out;
  EXPECT_EQ(
      (lines_t{"T        | Creating child process: /bin/sh with arguments: -c, printf '%s|' \"$@\", sh"}),
      Lines());
}

TEST_F(ChildProcess, ChildGetsDefaultSignalDispositionsUnlessTold) {
  // The parent ignores SIGTERM. By default the child is reset to the default disposition, so kill
  // ends it with signal 15 and Wait throws.
  ASSERT_NE(SIG_ERR, signal(SIGTERM, SIG_IGN));
  {
    posix::CChildProcess child("/bin/sh", Params({"-c", "kill -TERM $$"}));
    EXPECT_EQ("Child process has been terminated by signal [15].",
              what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
  }
  // With the reset off, the ignored disposition is inherited across exec, so the shell survives
  // the kill and prints.
  posix::SChildProcessParams keep = Params({"-c", "kill -TERM $$; printf alive"});
  keep.SetResetSignals(false);
  const SRun run = Run("/bin/sh", keep);
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("alive", run.out);
}

TEST_F(ChildProcess, ChildGetsAnEmptySignalMask) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  // SIGUSR1 is blocked on this thread. The child gets an empty mask, so its own kill terminates
  // it.
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &blocked, nullptr));
  posix::CChildProcess child("/bin/sh", Params({"-c", "kill -USR1 $$; sleep 5"}));
  EXPECT_EQ("Child process has been terminated by signal [10].",
            what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
}

TEST_F(ChildProcess, KeptSignalStateIsTheParentsMaskWithHandlersBackToDefault) {
  // The child is started with every signal blocked; what it keeps must still be the parent's state.
  struct sigaction action;
  // SIGUSR2 gets a real handler in the parent, which exec turns back into the default action in
  // the child.
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = IgnoreSignal;
  ASSERT_EQ(0, sigaction(SIGUSR2, &action, nullptr));
  ASSERT_NE(SIG_ERR, signal(SIGTERM, SIG_DFL));
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &blocked, &before));
  struct Case {
    std::string script;
    int32_t exitCode;
    std::string failure;
  };
  // The child keeps the parent's mask, so the blocked SIGUSR1 stays pending and the script reaches
  // exit 3. SIGTERM, at its default, ends the child. SIGUSR2 ends it too, because its parent
  // handler did not survive exec.
  const Case cases[] = {
      {"kill -USR1 $$; exit 3", 3, ""},
      {"kill -TERM $$; sleep 5", -1, "Child process has been terminated by signal [15]."},
      {"kill -USR2 $$; sleep 5", -1, "Child process has been terminated by signal [12]."},
  };
  for (const Case& c : cases) {
    posix::SChildProcessParams params = Params({"-c", c.script});
    params.SetResetSignals(false);
    posix::CChildProcess child("/bin/sh", params);
    sigset_t now;
    // After construction the calling thread's mask must again be the one set above: SIGUSR1
    // blocked and SIGTERM not.
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, nullptr, &now));
    EXPECT_EQ(1, sigismember(&now, SIGUSR1)) << c.script;
    EXPECT_EQ(0, sigismember(&now, SIGTERM)) << c.script;
    int32_t code = -1;
    std::string failure;
    try {
      code = child.Wait();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    EXPECT_EQ(c.exitCode, code) << c.script;
    EXPECT_EQ(c.failure, failure) << c.script;
  }
  // Restores the parent's mask and handler so later tests start from the usual state.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  signal(SIGUSR2, SIG_DFL);
}

// A child started by fork (a PATH of its own takes that path in every build) holds every signal back
// until no handler of the parent is left in it: a termination signal aimed at it before exec never
// runs the parent's handler there. Here the child stays before exec as long as the test wants: its
// failure text waits in a write to a full standard error.
TEST_F(ChildProcess, ForkedChildNeverRunsTheParentsHandlers) {
  int report[2];
  // Non-blocking, so the read at the end returns -1 at once when neither process ever ran the
  // handler.
  ASSERT_EQ(0, pipe2(report, O_CLOEXEC | O_NONBLOCK));
  g_handlerReport = report[1];
  struct sigaction handler;
  std::memset(&handler, 0, sizeof handler);
  handler.sa_handler = ReportHandlerProcess;
  struct sigaction before;
  ASSERT_EQ(0, sigaction(SIGTERM, &handler, &before));

  int full[2];
  ASSERT_EQ(0, pipe2(full, O_CLOEXEC | O_NONBLOCK));
  const std::string filler(4096, 'x');
  size_t filled = 0;
  // Fills the pipe until write fails with EAGAIN, counting the bytes so the child's own text can
  // later be cut out after them.
  for (ssize_t put; (put = write(full[1], filler.data(), filler.size())) > 0;)
    filled += static_cast<size_t>(put);
  ASSERT_EQ(EAGAIN, errno);
  // Both ends back to blocking: the child's write of its failure text now waits until the test
  // reads, which keeps it before exec.
  ASSERT_EQ(0, fcntl(full[1], F_SETFL, 0));
  ASSERT_EQ(0, fcntl(full[0], F_SETFL, 0));

  posix::SChildProcessParams params = Params({"-c", "exit 0"});
  // A PATH of the child's own makes the start go through fork, as the comment above the test
  // describes.
  params.env["PATH"] = getenv("PATH");
  // With redirection off, the child's standard error is whatever descriptor 2 is in the parent at
  // the moment of the start.
  params.redirectStdio = false;
  params.SetRunAsUser("nobody");
  const int savedStdErr = dup(STDERR_FILENO);
  // Descriptor 2 points at the full pipe only for the duration of the construction; the parent's
  // own is restored right after.
  dup2(full[1], STDERR_FILENO);
  auto child = std::make_unique<posix::CChildProcess>("/bin/sh", params);
  dup2(savedStdErr, STDERR_FILENO);
  close(savedStdErr);
  // Closing the parent's write end lets the read loop end with end-of-file once the child's copy
  // closes as well.
  close(full[1]);

  // SIGTERM arrives while the child is blocked writing. Draining the pipe then lets it finish, and
  // Wait must return 1, the failed privilege drop.
  ASSERT_EQ(0, kill(child->GetPid(), SIGTERM));
  std::string text;
  char block[4096];
  for (ssize_t got; (got = read(full[0], block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(got));
  close(full[0]);
  EXPECT_EQ(1, child->Wait());
  pid_t ranIn = 0;
  const ssize_t reported = read(report[0], &ranIn, sizeof ranIn);
  sigaction(SIGTERM, &before, nullptr);
  close(report[0]);
  close(report[1]);

  // -1 means the report pipe stayed empty, so the handler ran in no process.
  EXPECT_EQ(-1, reported) << "the parent's handler ran in process " << ranIn << ", the child "
                          << child->GetPid();
  // What follows the filler bytes is the child's message.
  ASSERT_GE(text.size(), filled);
  EXPECT_EQ("Dropping privileges is not supported.\n", text.substr(filled));
}

// Each program is looked up as execvp does, through the parent's PATH or through a PATH the child
// is given; a file without "#!" runs in /bin/sh.
TEST_F(ChildProcess, ProgramLookupAndExecFailuresAreTheSameWithAndWithoutAPathOfTheChildsOwn) {
  scoped_temp_dir_t dir;
  // Executable but without "#!", so exec falls back to /bin/sh for it, as execvp does.
  WriteFile(dir, "oskel-plain-script", "printf 'plain %s' \"$1\"\n");
  WriteFile(dir, "oskel-not-executable", "printf never\n");
  ASSERT_EQ(0, chmod(dir.file("oskel-plain-script").c_str(), 0755));
  ASSERT_EQ(0, chmod(dir.file("oskel-not-executable").c_str(), 0644));
  const std::string inheritedPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
  // The temporary directory goes first in the parent's PATH so the names below resolve there.
  ASSERT_EQ(0, setenv("PATH", (dir.path() + ":" + inheritedPath).c_str(), 1));
  struct Case {
    std::string program;
    int32_t exitCode;
    std::string out;
    std::string err;
  };
  // The exit code of an exec failure is its errno: 13 for EACCES and 2 for ENOENT.
  const Case cases[] = {
      {"oskel-plain-script", 0, "plain x", ""},
      {"oskel-not-executable", EACCES, "",
       "Failed to execute [oskel-not-executable] in child process (errno: 13): " +
           std::string(std::strerror(EACCES)) + "."},
      {"oskel-no-such-program", ENOENT, "",
       "Failed to execute [oskel-no-such-program] in child process (errno: 2): " +
           std::string(std::strerror(ENOENT)) + "."},
  };
  for (const bool ownPath : {false, true}) {
    for (const Case& c : cases) {
      posix::SChildProcessParams params = Params({"x"});
      // Copying the parent's PATH into the child's env must give the same results as inheriting
      // it.
      if (ownPath) params.env["PATH"] = getenv("PATH");
      const SRun run = Run(c.program, params);
      EXPECT_EQ(c.exitCode, run.exitCode) << c.program << (ownPath ? " with its own PATH" : "");
      EXPECT_EQ(c.out, run.out) << c.program << (ownPath ? " with its own PATH" : "");
      EXPECT_EQ(c.err, run.err) << c.program << (ownPath ? " with its own PATH" : "");
    }
  }
  // Only the child's PATH holds the directory.
  ASSERT_EQ(0, setenv("PATH", inheritedPath.c_str(), 1));
  posix::SChildProcessParams params = Params({"y"});
  params.env["PATH"] = dir.path() + ":" + inheritedPath;
  EXPECT_EQ("plain y", Run("oskel-plain-script", params).out);
}

// Asking for another user makes the child exit 1 with a message, before the program runs.
TEST_F(ChildProcess, RunAsUserFailsInTheChild) {
  posix::SChildProcessParams params = Params({"-c", "printf started"});
  params.SetRunAsUser("nobody");
  const SRun run = Run("/bin/sh", params);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("Dropping privileges is not supported.\n", run.err);
  EXPECT_EQ("", run.out);
}

TEST_F(ChildProcess, EnvironmentOverridesInheritedValuesAndKeepsTheRest) {
  ASSERT_EQ(0, setenv("OSKEL_TEST_INHERITED", "kept", 1));
  ASSERT_EQ(0, setenv("OSKEL_TEST_REPLACED", "old", 1));
  posix::SChildProcessParams params =
      Params({"-c", "printf '%s %s %s %s' \"$A\" \"$B\" \"$OSKEL_TEST_INHERITED\" \"$OSKEL_TEST_REPLACED\""});
  // The given names are set on top of the inherited environment: a name that exists is replaced
  // and every other one is kept.
  params.env["B"] = "2";
  params.env["A"] = "1";
  params.env["OSKEL_TEST_REPLACED"] = "new";
  EXPECT_EQ("1 2 kept new", Run("/bin/sh", params).out);
  // The parent's own environment is untouched.
  EXPECT_EQ(nullptr, getenv("A"));
  EXPECT_STREQ("old", getenv("OSKEL_TEST_REPLACED"));
}

TEST_F(ChildProcess, UmaskIsSetInTheChildOnlyWhenGiven) {
  // The parent's umask is set to 022 so the first run shows that the inherited value is used.
  const mode_t previous = umask(022);
  posix::SChildProcessParams params = Params({"-c", "umask"});
  EXPECT_EQ("0022\n", Run("/bin/sh", params).out);
  params.SetUmask(077);
  EXPECT_EQ("0077\n", Run("/bin/sh", params).out);
  umask(previous);
}

TEST_F(ChildProcess, OtherDescriptorsAreClosedOnlyWhenAsked) {
  // open without O_CLOEXEC, so the descriptor is inherited unless the child is told to close it.
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 3);
  const std::string script =
      "if [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then printf open; else printf closed; fi";
  posix::SChildProcessParams params = Params({"-c", script});
  EXPECT_EQ("open", Run("/bin/sh", params).out);
  params.SetCloseOtherDescriptors(true);
  EXPECT_EQ("closed", Run("/bin/sh", params).out);
  close(fd);
}

TEST_F(ChildProcess, StandardInputIsFedThroughTheDevice) {
  posix::CChildProcess child("cat", Params({}));
  auto out = boost::make_shared<std::string>();
  child.StartStdOutReader(out);
  const std::string text = "line 1\nline 2\n";
  // The standard input device passes the text to cat. Closing it afterwards gives cat end of
  // input, so Wait can return.
  EXPECT_EQ(text.size(), child.GetStdIoDevice()->write(text.data(), text.size()));
  child.CloseStdIn();
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ(text, *out);
}

TEST_F(ChildProcess, OutputCanBeReadThroughTheDevicesWithoutReaders) {
  posix::CChildProcess child("/bin/sh", Params({"-c", "printf out; printf err >&2"}));
  char buffer[16] = {};
  // Without readers, output can still be read through the devices. Each 3-byte write fits in its
  // pipe, so reading output before error does not block the child.
  EXPECT_EQ(3u, child.GetStdIoDevice()->read(buffer, sizeof(buffer)));
  EXPECT_EQ("out", std::string(buffer, 3));
  EXPECT_EQ(3u, child.GetStdErrDevice()->read(buffer, sizeof(buffer)));
  EXPECT_EQ("err", std::string(buffer, 3));
  EXPECT_EQ(0, child.Wait());
}

TEST_F(ChildProcess, WaitReturnsTheExitCodeAgainWithoutWaiting) {
  posix::CChildProcess child("/bin/sh", Params({"-c", "exit 7"}));
  const pid_t pid = child.GetPid();
  EXPECT_GT(pid, 0);
  EXPECT_EQ(7, child.Wait());
  // Once a normal exit is reaped, the pid becomes -1 and later Wait or WaitWithTimeout calls
  // return the kept code.
  EXPECT_EQ(-1, child.GetPid());
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(7, child.Wait());
  EXPECT_EQ(7, child.WaitWithTimeout(0, 100));
}

TEST_F(ChildProcess, ReadersStartOnceAndOnlyBeforeTheWait) {
  posix::CChildProcess child("/bin/true", Params({}));
  // Each reader writes its own text from its own thread.
  auto text = boost::make_shared<std::string>();
  // Each reader can be started only once, and none can be started after Wait has reaped the child.
  child.StartOutputReaders(text, boost::make_shared<std::string>());
  EXPECT_EQ("Child process standard output reading has already been started.",
            what_of<exc::runtime_exc_t>([&] { child.StartStdOutReader(text); }));
  EXPECT_EQ("Child process standard error output reading has already been started.",
            what_of<exc::runtime_exc_t>([&] { child.StartStdErrReader(text); }));
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ("Child process has already been stopped.",
            what_of<exc::runtime_exc_t>([&] { child.StartStdOutReader(text); }));
  EXPECT_EQ("Child process has already been stopped.",
            what_of<exc::runtime_exc_t>([&] { child.StartStdErrReader(text); }));
}

TEST_F(ChildProcess, WaitEndsWhenABackgroundProcessStillHoldsTheOutput) {
  const clock_type::time_point start = clock_type::now();
  // The background sleep keeps the pipes' write ends open for 3 s. Wait must end when the shell
  // exits, well inside 2000 ms, and still deliver "done".
  const SRun run = Shell("sleep 3 & printf done");
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("done", run.out);
  EXPECT_LT(clock_type::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(ChildProcess, TimeOutLeavesTheChildRunningAndDestructionTerminatesIt) {
  {
    posix::CChildProcess child("sleep", Params({"10"}));
    const clock_type::time_point start = clock_type::now();
    // A 300 ms time-out, checked every 100 ms, throws after at least about 280 ms. It leaves the
    // child running with its pid.
    EXPECT_EQ("Child process wait timeout.",
              what_of<exc::CTimeIsOutExc>([&] { child.WaitWithTimeout(300, 100); }));
    const auto elapsed = clock_type::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(280));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    EXPECT_TRUE(child.IsRunning());
    EXPECT_GT(child.GetPid(), 0);
    EXPECT_EQ("Child process wait timeout.",
              what_of<exc::CTimeIsOutExc>([&] { child.WaitWithTimeout(0, 100); }));
  }
  // When the object is destroyed while the child runs, it ends the child with SIGTERM and logs the
  // termination and an exception line from a thread.
  const lines_t lines = Lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("T        | Creating child process: sleep with arguments: 10", lines[0]);
  EXPECT_EQ("T        | ERR |Child process has been terminated by signal [15].", lines[1]);
  EXPECT_EQ(0u, lines[2].find("T        | >>  |An exception was thrown from thread [")) << lines[2];
}

TEST_F(ChildProcess, WaitWithTimeoutReturnsTheExitCodeOfAFastChild) {
  posix::CChildProcess child("/bin/sh", Params({"-c", "exit 4"}));
  // A child that exits before the time-out gives its code, and is reaped just as Wait would reap
  // it.
  EXPECT_EQ(4, child.WaitWithTimeout(5000, 10));
  EXPECT_EQ(-1, child.GetPid());
}

TEST_F(ChildProcess, FailedWaitpidIsAnErrorNotAnExitCode) {
  for (const bool withTimeout : {true, false}) {
    posix::CChildProcess child("/bin/true", Params({}));
    const pid_t pid = child.GetPid();
    int status = 0;
    // The test reaps the child itself, so the class's own waitpid fails with ECHILD. Both wait
    // forms must throw that error rather than return a code.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string expected =
        posix::errno_exc_t::GetErrorText(ECHILD) + "\nwaitpid(" + std::to_string(pid) + ")  failed.";
    if (withTimeout) {
      EXPECT_EQ(expected, what_of<posix::errno_exc_t>([&] { child.WaitWithTimeout(1000, 100); }));
    } else {
      EXPECT_EQ(expected, what_of<posix::errno_exc_t>([&] { child.Wait(); }));
    }
  }
}

TEST_F(ChildProcess, SignalThatInterruptsTheWaitDoesNotEndIt) {
  // Without SA_RESTART the handler makes the blocked waitpid fail with EINTR.
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = IgnoreSignal;
  ASSERT_EQ(0, sigaction(SIGUSR2, &action, nullptr));
  // A sleep of 0.5 s outlasts the 150 ms before the interrupting signal, so the wait is blocked
  // when SIGUSR2 arrives.
  posix::CChildProcess child("/bin/sh", Params({"-c", "sleep 0.5; exit 6"}));
  const pthread_t waiter = pthread_self();
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pthread_kill(waiter, SIGUSR2);
  });
  std::string failure;
  int32_t code = -1;
  try {
    code = child.Wait();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  interrupter.join();
  // The EINTR is retried, and the real exit code still comes back.
  EXPECT_EQ(6, code);
  EXPECT_EQ("", failure);
}

TEST_F(ChildProcess, ChildKilledBySignalKeepsItsPidAndIsNeverSignalledAgain) {
  {
    posix::CChildProcess child("/bin/sh", Params({"-c", "kill -KILL $$"}));
    const pid_t pid = child.GetPid();
    const std::string expected = "Child process has been terminated by signal [9].";
    EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
    // A child ended by a signal keeps its pid. Later waits rethrow what was seen and never touch
    // that pid again, and the destructor logs nothing further.
    EXPECT_EQ(pid, child.GetPid());
    EXPECT_FALSE(child.IsRunning());
    // Asked again, it answers from what it saw: the pid may belong to someone else by now.
    EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
    EXPECT_EQ(expected, what_of<exc::runtime_exc_t>([&] { child.WaitWithTimeout(100, 10); }));
  }
  EXPECT_EQ((lines_t{"T        | Creating child process: /bin/sh with arguments: -c, kill -KILL $$"}),
            Lines());
}

// The background sleep keeps the output pipes open after the shell itself is gone, for far longer than
// a destruction takes even under a sanitizer on a loaded machine: it still runs once the destruction
// has returned, unless the destruction waited for it.
TEST_F(ChildProcess, DestructionDoesNotWaitForWhatAKilledChildLeftBehind) {
  // The pid of the background sleep is written to this file by the shell before it kills itself.
  scoped_temp_dir_t dir;
  const std::string pidFile = dir.file("background");
  int background = -1;
  {
    // The shell starts a sleep that inherits the output pipes, then kills itself with SIGKILL.
    posix::CChildProcess child("/bin/sh",
                               Params({"-c", "sleep 60 & echo $! >" + pidFile + "; kill -KILL $$"}));
    child.StartOutputReaders(boost::make_shared<std::string>(), boost::make_shared<std::string>());
    // The time-out only keeps a faulty build from hanging the test.
    EXPECT_EQ("Child process has been terminated by signal [9].",
              what_of<exc::runtime_exc_t>([&] { child.WaitWithTimeout(60000, 10); }));
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    // A pidfd refers to that exact process, so the check after the block cannot hit a reused pid.
    background = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ASSERT_NE(-1, background) << "pidfd_open(" << pid
                              << ") of the background sleep: " << std::strerror(errno);
  }
  // A pidfd turns readable once its process has ended.
  pollfd ended{background, POLLIN, 0};
  // A zero time-out: 0 means the pidfd is not readable, so the sleep was still running after the
  // destructor returned.
  EXPECT_EQ(0, poll(&ended, 1, 0)) << "the background sleep had ended when the destruction returned";
  // Cleans up the background sleep through its pidfd.
  syscall(SYS_pidfd_send_signal, background, SIGKILL, nullptr, 0);
  close(background);
}

TEST_F(ChildProcess, WaitRefusesWhenSigchldIsIgnored) {
  // cat waits for its input, so it is still running when the disposition changes back.
  posix::CChildProcess child("cat", Params({}));
  // cat still runs while SIGCHLD is ignored, so it is not reaped automatically while the
  // disposition is SIG_IGN.
  const pid_t pid = child.GetPid();
  // With SIGCHLD ignored, Wait refuses and leaves the pid in place.
  ASSERT_NE(SIG_ERR, signal(SIGCHLD, SIG_IGN));
  EXPECT_EQ("Cannot wait for child process(" + std::to_string(pid) +
                ") to be completed since SIGCHLD handler is configured to ignore the signal.",
            what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
  EXPECT_EQ(pid, child.GetPid());
  ASSERT_NE(SIG_ERR, signal(SIGCHLD, SIG_DFL));
  // Once the default is back, closing input lets cat exit and Wait reaps it normally.
  child.CloseStdIn();
  EXPECT_EQ(0, child.Wait());
}

// What the signal relay's steps saw of the child, in order: "starting", "started" with whether the
// pidfd named the running child, "ended" with whether the child was reaped by then and whether its
// pidfd was still open.
std::vector<std::string> g_relaySteps;
// What RelayStarting answers; false means the child is refused the relay's place.
bool g_relayTakesPart = true;
// What RelayStarted answers; false means the child gives the place up at its start.
bool g_relayKeepsPlace = true;
// The pidfd last passed to RelayStarted, checked again by RelayEnded.
int g_relayPidFd = -1;

// Signal 0 through a pidfd checks that the process exists without delivering anything.
int SignalZero(int pidfd) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0)); }

bool RelayStarting() {
  g_relaySteps.push_back("starting");
  return g_relayTakesPart;
}
bool RelayStarted(pid_t pid, int pidfd) {
  g_relayPidFd = pidfd;
  // "started" needs a positive pid and a pidfd through which the child still answers signal 0.
  const bool running = pid > 0 && pidfd >= 0 && SignalZero(pidfd) == 0;
  g_relaySteps.push_back(running ? "started" : "started without the child");
  return g_relayKeepsPlace;
}
void RelayEnded() {
  // A reaped process is gone for its pidfd too; a zombie would still take signal 0.
  const bool reaped = SignalZero(g_relayPidFd) == -1 && errno == ESRCH;
  // F_GETFD fails on a descriptor that has been closed.
  const bool open = fcntl(g_relayPidFd, F_GETFD) != -1;
  g_relaySteps.push_back(std::string("ended") + (reaped ? "" : " before the reap") +
                         (open ? "" : " after the pidfd was closed"));
}

class ChildProcessSignalRelay : public ChildProcess {
 protected:
  // The hooks are static for the whole class. The destructor removes them so that other tests
  // start children without a relay.
  ChildProcessSignalRelay() {
    g_relaySteps.clear();
    g_relayTakesPart = true;
    g_relayKeepsPlace = true;
    posix::CChildProcess::SetSignalRelay(&RelayStarting, &RelayStarted, &RelayEnded);
  }
  ~ChildProcessSignalRelay() override { posix::CChildProcess::SetSignalRelay(nullptr, nullptr, nullptr); }
};

// The relay's place is held from before the start until the child has been reaped, however the child
// ends, and the pidfd that signals are passed on through stays open until then.
TEST_F(ChildProcessSignalRelay, HoldsItsPlaceFromBeforeTheStartUntilTheChildIsReaped) {
  // A full cycle: one "starting" before the process exists, "started" with the live child, and
  // "ended" only after the reap.
  const lines_t expected{"starting", "started", "ended"};
  {
    posix::CChildProcess child("/bin/sh", Params({"-c", "exit 3"}));
    EXPECT_EQ(3, child.Wait());
    EXPECT_EQ(expected, g_relaySteps) << "exit";
  }
  g_relaySteps.clear();
  {
    posix::CChildProcess child("/bin/sh", Params({"-c", "kill -TERM $$"}));
    EXPECT_EQ("Child process has been terminated by signal [15].",
              what_of<exc::runtime_exc_t>([&] { child.Wait(); }));
    EXPECT_EQ(expected, g_relaySteps) << "ended by a signal";
  }
  g_relaySteps.clear();
  {
    posix::CChildProcess child("/bin/sh", Params({"-c", "sleep 10"}));
    // After a time-out the child is still running, so "ended" appears only once destruction has
    // reaped it.
    EXPECT_THROW(child.WaitWithTimeout(50, 10), exc::CTimeIsOutExc);
    EXPECT_EQ((lines_t{"starting", "started"}), g_relaySteps) << "still running";
  }
  EXPECT_EQ(expected, g_relaySteps) << "destroyed while running";
}

// Refused the place before its start (another child holds it) or given it up at the start (no
// pidfd): the relay hears no more of the child.
TEST_F(ChildProcessSignalRelay, AChildRefusedThePlaceTakesNoFurtherPart) {
  // In the first round the place is refused before the start, so only "starting" is recorded. In
  // the second it is given up at the start, so "ended" never comes.
  for (const bool atStart : {false, true}) {
    g_relaySteps.clear();
    g_relayTakesPart = atStart;
    g_relayKeepsPlace = false;
    {
      posix::CChildProcess child("/bin/sh", Params({"-c", "exit 0"}));
      EXPECT_EQ(0, child.Wait());
    }
    const lines_t expected = atStart ? lines_t{"starting", "started"} : lines_t{"starting"};
    EXPECT_EQ(expected, g_relaySteps) << atStart;
  }
}

TEST(ChildProcessSelfPath, IsNotAvailable) {
  // The message carries the class's own text, then a trace line added on the way out.
  EXPECT_EQ(
      "CChildProcess::GetSelfExecPath() is not implemented\n--tr:CChildProcess: Failed to get self path.",
      what_of<exc::runtime_exc_t>([] { posix::CChildProcess::GetSelfExecPath(); }));
}

}  // namespace
