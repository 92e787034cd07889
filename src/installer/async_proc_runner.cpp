/*
 * Starts a program as a child process with its standard input closed, and starts two threads that
 * drain its standard output and standard error into the texts of their CReaderParams, bounded if
 * asked. Finish is the one join point. It optionally kills the child, reaps it and waits for both
 * readers. Then it either ends the process by a termination signal that was passed on to the
 * child, rethrows a wait failure, reports a reader that did not end, or returns the exit code.
 * Deliver builds on Finish to hand out the texts and to turn a passed bound or a non-zero exit
 * code into an exception; the free Run* functions pair a constructor with it.
 */
#include "installer/async_proc_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <exception>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "installer/installer_lib_section.h"
#include "installer/line_gatherer.h"
#include "installer/tool_output_tail.h"
#include "logging/log_section.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "posix/child_output_text.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/split_join.h"

namespace oskelinstaller {
namespace async_proc_runner {

namespace {

// Tool output is read in blocks: one read per byte costs two system calls per byte, far too slow for
// a pkgadd that prints every path it installs.
constexpr size_t kReadBlockSize = 64 * 1024;

// The body of a reader thread: reads the stream to its end, also past a zero byte, so that the child
// never blocks on a full pipe; a read failure ends the reader with what it has gathered.
void ReaderProc(const std::shared_ptr<CReaderParams>& params, const char* streamName) {
  // Any exception from the device or the gatherer is caught and logged below, so none leaves the
  // thread body.
  try {
    const boost::shared_ptr<io::io_dev_t> device = params->device;
    CLineGatherer gatherer(*params);
    std::vector<char> block(kReadBlockSize);
    for (;;) {
      // Each read fills at most one 64 KiB block; only the first `got` bytes are passed on.
      const size_t got = device->read(block.data(), block.size());
      // A read of zero bytes is taken as the end of the stream and is the only way out of the
      // loop.
      if (got == 0) break;
      // Once the gatherer has ended, the blocks are still read but dropped. This keeps draining
      // the pipe, so the child never stalls writing to a full one.
      if (!gatherer.Ended()) gatherer.Take(block.data(), got);
    }
    // Reached only at the end of the stream; a read exception skips it.
    gatherer.End();
  } catch (const std::exception& e) {
    installer_lib_section().error_with_exception(
        util::format_text("Failed to read string from %1", streamName), e);
  }
}

// The lambda holds its own shared_ptr to the params, so they stay alive for the thread. Only the
// pointer of the stream name is kept, so it must have static storage, as the literals passed by
// Start do.
synch::thread_t::procedure_t MakeReaderProc(const std::shared_ptr<CReaderParams>& params,
                                            const char* streamName) {
  return [params, streamName](void*) { ReaderProc(params, streamName); };
}

// Used by the vector-argument constructors; the close flag keeps the child from inheriting this
// process's other descriptors.
posix::SChildProcessParams DefaultParams(const std::vector<std::string>& args) {
  posix::SChildProcessParams params(args, logging::default_section());
  params.SetCloseOtherDescriptors(true);
  return params;
}

}  // namespace

CReaderParams::CReaderParams(const boost::shared_ptr<io::io_dev_t>& readDevice, bool logEveryLine,
                             int32_t depth)
    : device(readDevice), logLines(logEveryLine), logDepth(depth) {}

CAsyncProcRunner::CAsyncProcRunner(const std::string& path, const std::vector<std::string>& args,
                                   bool logOutput)
    : CAsyncProcRunner(path, args, logOutput, 0) {}

CAsyncProcRunner::CAsyncProcRunner(const std::string& path, const std::vector<std::string>& args,
                                   bool logOutput, size_t outputBound)
    : m_readerWaitMs(kReaderWaitMs) {
  // The bounded path: the reader wait keeps its default, and both streams get `outputBound`.
  Start(path, DefaultParams(args), logOutput, outputBound);
}

CAsyncProcRunner::CAsyncProcRunner(const std::string& path, const posix::SChildProcessParams& params,
                                   bool logOutput)
    : CAsyncProcRunner(path, params, logOutput, kReaderWaitMs) {}

CAsyncProcRunner::CAsyncProcRunner(const std::string& path, const posix::SChildProcessParams& params,
                                   bool logOutput, int32_t readerWaitMs)
    : m_readerWaitMs(readerWaitMs) {
  // Parameters given by the caller never bound the output, since 0 means no bound.
  Start(path, params, logOutput, 0);
}

CAsyncProcRunner::~CAsyncProcRunner() {
  try {
    // Only a child that still runs is killed and reaped. The destructor must not throw, so any
    // failure from Finish is logged and dropped, including a rethrown wait failure or a reader
    // time-out.
    if (m_child && m_child->IsRunning()) Finish(true);
  } catch (const std::exception& e) {
    installer_lib_section().error_with_exception(
        util::format_text("Destroy CAsyncProcRunner with exception. Command line [%1]", m_commandLine), e);
  }
}

void CAsyncProcRunner::Start(const std::string& path, const posix::SChildProcessParams& params,
                             bool logOutput, size_t outputBound) {
  // Built first, so that every log line below, in the catch and in Finish, names the command.
  // Arguments are joined with a comma and a blank: path /usr/sbin/pkgadd with args {"-n", "-d",
  // "/tmp/p"} gives "/usr/sbin/pkgadd -n, -d, /tmp/p".
  m_commandLine = path + " " + util::join(params.args, ", ");
  try {
    // Starting before the spawn, and Started with the pid and pidfd after it, open the window in
    // which a termination signal is passed on to this child; Finish closes that window with Ended.
    m_passedToTool.Starting();
    m_child = boost::make_shared<posix::CChildProcess>(path, params);
    m_passedToTool.Started(m_child->GetPid(), m_child->GetPidFd());
    m_child->CloseStdIn();
    // Reader threads log the tool's lines one level deeper than the thread that starts the tool,
    // so the tool's output nests under the caller's log lines.
    const int32_t depth = logging::get_thread_depth(installer_lib_section().depth_counter()) + 1;
    m_stdoutParams = std::make_shared<CReaderParams>(m_child->GetStdIoDevice(), logOutput, depth);
    m_stderrParams = std::make_shared<CReaderParams>(m_child->GetStdErrDevice(), logOutput, depth);
    // Set before the reader threads are created, so each reader sees its bound from its first
    // block.
    m_stdoutParams->bound = outputBound;
    m_stderrParams->bound = outputBound;
    const std::string pid = util::to_string(m_child->GetPid());
    // The readers start only once the child exists and both params are complete; the pid in the
    // thread name tells the readers of different runners apart.
    m_stdoutReader = boost::make_shared<synch::thread_t>(MakeReaderProc(m_stdoutParams, "stdout"), nullptr,
                                                         util::format_text("Stdout reader, pid %1", pid));
    m_stderrReader = boost::make_shared<synch::thread_t>(MakeReaderProc(m_stderrParams, "stderr"), nullptr,
                                                         util::format_text("Stderr reader, pid %1", pid));
  } catch (const std::exception& e) {
    installer_lib_section().error_with_exception(
        util::format_text("Failed to start AsyncProcRunner with command line [%1]", m_commandLine), e);
    try {
      // Cleans up whatever was started: a running child is killed and reaped, and any reader
      // already created is waited for. Without a child, Finish goes straight to the readers.
      Finish(true);
    } catch (const std::exception&) {
      // Finish has logged it; the start failure is the one the caller needs.
    }
    throw;
  }
}

bool CAsyncProcRunner::IsChildRunning() const {
  // A child that the CChildProcess object already knows as ended needs no system call.
  if (!m_child->IsRunning()) return false;
  // The process table still lists a child that has exited but was not reaped yet.
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  // WNOWAIT leaves the child unreaped, so the later Wait still gets its exit status, and WNOHANG
  // returns at once. A failing waitid, for example because the child was already reaped, counts as
  // not running.
  if (waitid(P_PID, static_cast<id_t>(m_child->GetPid()), &info, WEXITED | WNOHANG | WNOWAIT) == -1) {
    return false;
  }
  // si_pid stays 0, as zeroed above, when the child has no state change to report, that is, while
  // it still runs.
  return info.si_pid == 0;
}

int32_t CAsyncProcRunner::Finish(bool kill) {
  logging::log_section_t& section = installer_lib_section();
  int32_t exitCode = -1;
  int passedSignal = 0;
  std::exception_ptr failure;
  if (m_child) {
    try {
      // A child that has exited but is not yet reaped is not killed, so only a live child gets
      // SIGKILL.
      if (kill && IsChildRunning()) {
        const std::string pid = util::to_string(m_child->GetPid());
        section.info(util::format_text("Kill process with pid [%1], command [%2].", pid, m_commandLine));
        // A failed kill is only logged; Wait below still reaps the child, whichever way it ends.
        if (::kill(m_child->GetPid(), SIGKILL) == -1) {
          const int error = errno;
          try {
            throw posix::errno_exc_t("Failed to kill process with pid: %1.", pid, error);
          } catch (const std::exception& e) {
            section.error_with_exception(util::format_text("Unable to kill process [%1]", pid), e);
          }
        }
      }
      // Wait reaps the child. A signal death or a failed wait throws here, and the catch below
      // stores it so that the readers are still waited for.
      exitCode = m_child->Wait();
      // The termination signal that was passed on to the child during its run, or 0 when there was
      // none.
      passedSignal = m_passedToTool.Ended();
    } catch (const std::exception& e) {
      section.error_with_exception(
          util::format_text("Command [%1] finished with exception. Waiting for readers threads.",
                            m_commandLine),
          e);
      failure = std::current_exception();
      // A reaped child writes nothing more: the readers end once the pipes are empty, even while a
      // process the child left behind still holds them open.
      if (!m_child->IsRunning()) {
        try {
          m_child->StopOutputReaders();
        } catch (const std::exception& stopFailure) {
          section.error_exception(stopFailure);
        }
      }
    }
  }

  // Also when there is no child (its start failed) or its wait failed.
  if (passedSignal == 0) passedSignal = m_passedToTool.Ended();

  // Each reader is waited for up to m_readerWaitMs in turn, so the whole wait can take twice that.
  // A reader that was never created counts as ended.
  bool readersEnded = true;
  if (m_stdoutReader && !m_stdoutReader->Wait(m_readerWaitMs)) readersEnded = false;
  if (m_stderrReader && !m_stderrReader->Wait(m_readerWaitMs)) readersEnded = false;

  // Checked only after both readers were waited for, so the child's output has been gathered and
  // logged before the process ends by the signal.
  if (passedSignal != 0) {
    section.info(util::format_text(
        "Command [%1] has ended after signal [%2] was passed on to it; ending by that signal.", m_commandLine,
        util::to_string(passedSignal)));
    EndByTerminationSignal(passedSignal);
  }

  // A stored wait failure wins over a reader time-out; both come after the signal handling.
  if (failure) std::rethrow_exception(failure);
  if (!readersEnded) {
    throw exc::runtime_exc_t(util::format_text(
        "An output reader of command [%1] has not ended within [%2] milliseconds; its output cannot be read.",
        m_commandLine, util::to_string(m_readerWaitMs)));
  }
  return exitCode;
}

// Finish(false) makes sure the reader has ended before the text is read. The reference points into
// params that the runner owns, so it lives as long as the runner.
const std::string& CAsyncProcRunner::GetStdout() {
  Finish(false);
  return m_stdoutParams->output;
}

const std::string& CAsyncProcRunner::GetStderr() {
  Finish(false);
  return m_stderrParams->output;
}

void CAsyncProcRunner::Wait(std::string* stdoutText, std::string* stderrText) {
  Deliver(stdoutText, stderrText, false);
}

void CAsyncProcRunner::WaitAndTakeTexts(std::string* stdoutText, std::string* stderrText) {
  Deliver(stdoutText, stderrText, true);
}

void CAsyncProcRunner::Deliver(std::string* stdoutText, std::string* stderrText, bool moveTexts) {
  // Wait failures, a reader time-out and a passed-on signal all leave through this call, before
  // any text is delivered.
  const int32_t exitCode = Finish(false);
  // Made before the texts may move away, since it carries the standard-error text; thrown after they
  // were delivered, so that a caller who catches it still has them.
  std::unique_ptr<exc::runtime_exc_t> failure;
  // Standard output is checked first, so when both streams passed their bound, only the
  // standard-output message is thrown.
  for (const CReaderParams* stream : {m_stdoutParams.get(), m_stderrParams.get()}) {
    if (failure || !stream->passedBound) continue;
    // Before the exit code: what the tool said of its failure may be the text that was not read.
    failure = std::make_unique<exc::runtime_exc_t>(posix::PassedBoundText(
        stream == m_stdoutParams.get() ? "standard output" : "standard error", m_commandLine, stream->bound));
  }
  // A passed bound takes precedence over the exit code: with standard output past its bound and
  // exit code 2, the bound message is thrown.
  if (!failure && exitCode != 0) {
    Finish(false);
    const std::string exitText =
        util::format_text("Child process has failed. Exit code: [%1].", util::to_string(exitCode));
    const std::string& errors = m_stderrParams->output;
    // With standard error "a\nb" and exit code 1, the message is the tail of that text, and the
    // trace adds "Child process has failed. Exit code: [1]."; with empty standard error, the exit
    // text is the message. set_code lets callers such as the deployment utilities test the code.
    failure = std::make_unique<exc::runtime_exc_t>(errors.empty() ? exitText : ToolOutputTail(errors));
    if (!errors.empty()) failure->add_trace(exitText);
    failure->set_code(exitCode);
  }
  if (stdoutText != nullptr) {
    Finish(false);
    *stdoutText = moveTexts ? std::move(m_stdoutParams->output) : m_stdoutParams->output;
  }
  if (stderrText != nullptr) {
    Finish(false);
    *stderrText = moveTexts ? std::move(m_stderrParams->output) : m_stderrParams->output;
  }
  // A copy of the held exception is thrown, since the unique_ptr frees the original while the
  // stack unwinds.
  if (failure) throw exc::runtime_exc_t(*failure);
}

void RunAndWait(const std::string& path, const std::vector<std::string>& args, std::string* stdoutText,
                std::string* stderrText, bool logOutput) {
  // The runner is local and is destroyed right after, so moving the texts out of it loses nothing.
  CAsyncProcRunner runner(path, args, logOutput);
  runner.WaitAndTakeTexts(stdoutText, stderrText);
}

void RunAndWaitWithParams(const std::string& path, const posix::SChildProcessParams& params,
                          std::string* stdoutText, std::string* stderrText, bool logOutput) {
  CAsyncProcRunner runner(path, params, logOutput);
  runner.WaitAndTakeTexts(stdoutText, stderrText);
}

void RunQueryAndWait(const std::string& path, const std::vector<std::string>& args, size_t outputBound,
                     std::string* stdoutText, std::string* stderrText, bool logOutput) {
  CAsyncProcRunner runner(path, args, logOutput, outputBound);
  runner.WaitAndTakeTexts(stdoutText, stderrText);
}

}  // namespace async_proc_runner
}  // namespace oskelinstaller
