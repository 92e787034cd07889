#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/termination_cleanup.h"
#include "io/io_dev.h"
#include "posix/child_process.h"
#include "posix/child_process_params.h"
#include "synch/thread.h"

namespace oskelinstaller {
namespace async_proc_runner {

// What one reader thread shares with its runner. The reader alone writes `output`; the runner reads
// it only once the reader has ended.
struct CReaderParams {
  CReaderParams(const boost::shared_ptr<io::io_dev_t>& readDevice, bool logEveryLine, int32_t depth);

  // The read side of the pipe of the stream.
  boost::shared_ptr<io::io_dev_t> device;
  // Log every gathered line as an info line of "installer_lib" at `logDepth`.
  bool logLines;
  int32_t logDepth;
  // The non-empty lines of the stream, each trimmed of blanks, line feeds and tabs, joined with "\n"
  // and without a line end after the last one. Carriage returns are dropped wherever they occur, and
  // the text ends at the first zero byte (the stream is still read to its end).
  std::string output;
  // The most bytes of the text (the stream up to its first zero byte) that are gathered, 0 for no
  // bound. A text that passes it is gathered no further and leaves `output` empty; the stream is
  // still read to its end.
  size_t bound = 0;
  bool passedBound = false;
};

// Runs one program as a child process whose standard output and standard error are gathered as text
// by two named reader threads while it runs. Its standard input is closed at once: a program that
// asks a question reads end of file instead of waiting for an answer nobody gives.
//
// A text is read only once Finish has returned, that is once the child has been reaped and both
// readers have ended; Finish never returns while a reader may still change a text.
//
// A termination signal that reaches the process while the child runs is passed on to the child (see
// CTerminationPassedToTool), and its output is read on until it has ended; then Finish, instead of
// returning, ends the process by that signal.
class CAsyncProcRunner {
 public:
  // The child gets `args` (without the program), the default log section for its command line and
  // no descriptors of this process other than its pipes.
  CAsyncProcRunner(const std::string& path, const std::vector<std::string>& args, bool logOutput);
  // The parameters are taken as they are.
  CAsyncProcRunner(const std::string& path, const posix::SChildProcessParams& params, bool logOutput);
  // As above, with the time Finish waits for each reader (kReaderWaitMs elsewhere); for tests that
  // show what happens when a reader does not end.
  CAsyncProcRunner(const std::string& path, const posix::SChildProcessParams& params, bool logOutput,
                   int32_t readerWaitMs);
  // As the first, for a tool's answer: at most `outputBound` bytes of each stream are gathered, and
  // Wait fails for a stream that passes them.
  CAsyncProcRunner(const std::string& path, const std::vector<std::string>& args, bool logOutput,
                   size_t outputBound);
  // Kills a child that still runs; nothing escapes.
  ~CAsyncProcRunner();
  CAsyncProcRunner(const CAsyncProcRunner&) = delete;
  CAsyncProcRunner& operator=(const CAsyncProcRunner&) = delete;

  // Waits for the child (killing it first with `kill`) and for both readers; returns the exit code,
  // -1 without a child. May be called again: it then returns at once. A child ended by a signal or a
  // failed wait raises the child process's exception once the readers have ended; a reader that has
  // not ended within the wait raises "Reader of command [...] has not ended ...".
  int32_t Finish(bool kill);
  // Finish without kill, then the gathered text.
  const std::string& GetStdout();
  const std::string& GetStderr();
  // Finish without kill; copies the texts into the strings given (null: not wanted); then, for a
  // stream that passed its bound, throws exc::runtime_exc_t "The standard output (or error) of command
  // [...] is longer than [N] bytes."; otherwise, for an exit code other than 0, throws
  // exc::runtime_exc_t carrying the code: the end of the standard-error text (ToolOutputTail) as its
  // message and "Child process has failed. Exit code: [N]." as a trace entry, or that text alone as
  // the message when standard error is empty.
  void Wait(std::string* stdoutText, std::string* stderrText);

  // 21 days: in practice no limit.
  static constexpr int32_t kReaderWaitMs = 1814400000;

 private:
  friend void RunAndWait(const std::string& path, const std::vector<std::string>& args,
                         std::string* stdoutText, std::string* stderrText, bool logOutput);
  friend void RunAndWaitWithParams(const std::string& path, const posix::SChildProcessParams& params,
                                   std::string* stdoutText, std::string* stderrText, bool logOutput);
  friend void RunQueryAndWait(const std::string& path, const std::vector<std::string>& args,
                              size_t outputBound, std::string* stdoutText, std::string* stderrText,
                              bool logOutput);

  // Wait, moving the texts out rather than copying them; for a runner that is destroyed right after.
  void WaitAndTakeTexts(std::string* stdoutText, std::string* stderrText);
  void Deliver(std::string* stdoutText, std::string* stderrText, bool moveTexts);
  void Start(const std::string& path, const posix::SChildProcessParams& params, bool logOutput,
             size_t outputBound);
  // Whether the child still runs; does not reap it.
  bool IsChildRunning() const;

  boost::shared_ptr<posix::CChildProcess> m_child;
  boost::shared_ptr<synch::thread_t> m_stdoutReader;
  boost::shared_ptr<synch::thread_t> m_stderrReader;
  std::shared_ptr<CReaderParams> m_stdoutParams;
  std::shared_ptr<CReaderParams> m_stderrParams;
  std::string m_commandLine;
  int32_t m_readerWaitMs;
  // Declared after the child: given up before the child, and with it the pidfd, is released.
  CTerminationPassedToTool m_passedToTool;
};

// Runs the program to its end with the first constructor and Wait.
void RunAndWait(const std::string& path, const std::vector<std::string>& args, std::string* stdoutText,
                std::string* stderrText, bool logOutput);
// Runs the program to its end with the second constructor and Wait.
void RunAndWaitWithParams(const std::string& path, const posix::SChildProcessParams& params,
                          std::string* stdoutText, std::string* stderrText, bool logOutput);
// Runs a tool that answers a query to its end with the bounded constructor and Wait.
void RunQueryAndWait(const std::string& path, const std::vector<std::string>& args, size_t outputBound,
                     std::string* stdoutText, std::string* stderrText, bool logOutput);

}  // namespace async_proc_runner
}  // namespace oskelinstaller
