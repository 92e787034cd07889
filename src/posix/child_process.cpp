#include "posix/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "base/hook.h"
#include "base/process_clock.h"
#include "exc/errno_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "exc/time_is_out_exc.h"
#include "logging/log_section.h"
#include "posix/child_output_text.h"
#include "posix/child_setup.h"
#include "posix/command_line_text.h"
#include "posix/pipe_io_dev.h"
#include "posix/shared_memory_child.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "workload/thread_workload_scope.h"

extern char** environ;

namespace posix {

namespace {

using pipe_dev_t = io::TPipeIoDev<boost::shared_ptr<CPipe>>;

util::hook_t<bool()> g_relayStarting;
util::hook_t<bool(pid_t, int)> g_relayStarted;
util::hook_t<void()> g_relayEnded;

// What a reader asks of its pipe per read: as much as a pipe holds.
const size_t kReadBlockSize = 65536;

// NUL-terminated texts and the null-ended pointer array over them, as exec wants them. Built before
// fork: the child of a threaded process should allocate as little as it can before exec.
class CTextArray {
 public:
  explicit CTextArray(std::vector<std::string> texts) : m_texts(std::move(texts)) {
    for (std::string& text : m_texts) m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
  }
  char** Get() { return m_pointers.data(); }

 private:
  std::vector<std::string> m_texts;
  std::vector<char*> m_pointers;
};

// The inherited environment with the overrides applied in ascending name order, as setenv would
// apply them in the child: an existing name keeps its place, a new one is appended, and a name that
// setenv refuses (empty or holding '=') is skipped.
std::vector<std::string> BuildEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : overrides) {
    if (name.empty() || name.find('=') != std::string::npos) continue;
    const std::string prefix = name + "=";
    std::string assignment = prefix + value;
    bool replaced = false;
    for (std::string& entry : entries) {
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        entry = assignment;
        replaced = true;
        break;
      }
    }
    if (!replaced) entries.push_back(std::move(assignment));
  }
  return entries;
}

void WriteToStdErr(const std::string& text) {
  const char* position = text.data();
  size_t remaining = text.size();
  while (remaining > 0) {
    const ssize_t written = write(STDERR_FILENO, position, remaining);
    if (written == -1 && errno == EINTR) continue;
    if (written <= 0) return;
    position += written;
    remaining -= static_cast<size_t>(written);
  }
}

struct SChildPipes {
  boost::shared_ptr<CPipe> stdIn;
  boost::shared_ptr<CPipe> stdOut;
  boost::shared_ptr<CPipe> stdErr;
  // The ends the child keeps when it closes its other descriptors.
  std::vector<int> childEnds;
};

// The child's side between fork and exec, started with every signal held back. Never returns: a
// failure before exec is told on standard error and in the exit code (the exec error number, or 1).
[[noreturn]] void RunChild(const std::string& path, const SChildProcessParams& params,
                           const SChildPipes& pipes, char** argv, char** envp, const sigset_t& parentMask) {
  // No handler of the parent may run here: the handlers go before any signal is let through.
  DefaultCaughtSignals();
  try {
    if (envp != nullptr) environ = envp;
    if (params.closeOtherDescriptors) {
      CloseOtherDescriptors(pipes.childEnds);
    }
    if (params.redirectStdio) {
      pipes.stdOut->AttachToStdOut();
      pipes.stdErr->AttachToStdErr();
      pipes.stdIn->AttachToStdIn();
      pipes.stdOut->Close();
      pipes.stdIn->Close();
      pipes.stdErr->Close();
    } else {
      pipes.stdOut->CloseReadEnd();
      pipes.stdIn->CloseWriteEnd();
    }
    if (params.runAsUser) throw exc::runtime_exc_t("Dropping privileges is not supported.");
    if (params.umask) umask(static_cast<mode_t>(*params.umask));
    if (params.resetSignals) {
      ResetSignalHandlers();
    } else {
      pthread_sigmask(SIG_SETMASK, &parentMask, nullptr);
    }
    execvp(path.c_str(), argv);
    const int error = errno;
    WriteToStdErr(util::format_text("Failed to execute [%1] in child process (errno: %2): %3.", path,
                                    util::to_string(error), errno_exc_t::GetErrorText(error)));
    _exit(error);
  } catch (const std::exception& e) {
    WriteToStdErr(std::string(e.what()) + "\n");
  } catch (...) {
  }
  _exit(1);
}

// Glibc's <sys/pidfd.h> declares its functions without C linkage for C++ (before 2.37): the calls
// are made directly.
int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A sanitizer cannot follow a child that runs in its parent's memory. AddressSanitizer finds the
// child's exit on a stack it does not know, warns on the child's standard error and leaves the
// child's frames poisoned in the shadow memory the two share, so that false reports may follow.
// ThreadSanitizer takes every clone for a fork and resets its state in the child, which is the
// parent's own state: it then reports races in correctly locked code and misses real ones. So a
// sanitizer build forks every child.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
constexpr bool kChildMayShareMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(hwaddress_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kChildMayShareMemory = false;
#else
constexpr bool kChildMayShareMemory = true;
#endif
#else
constexpr bool kChildMayShareMemory = true;
#endif

// Starts the child, in the parent's memory unless a sanitizer watches (above) or the child must look
// its program up in a PATH of its own (execvpe searches the parent's PATH): fork copies the page
// tables of the whole process, which in a threaded installer costs far more than running the program.
pid_t StartChild(const std::string& path, const SChildProcessParams& params, const SChildPipes& pipes,
                 char** argv, char** envp) {
  const auto pathOverride = params.env.find("PATH");
  if (kChildMayShareMemory && pathOverride == params.env.end()) {
    SSharedMemoryChildSteps steps;
    steps.path = path.c_str();
    steps.argv = argv;
    steps.envp = envp != nullptr ? envp : environ;
    steps.closeOtherDescriptors = params.closeOtherDescriptors;
    steps.keptDescriptors = &pipes.childEnds;
    steps.stdInRead = pipes.stdIn->GetReadFd();
    steps.stdInWrite = pipes.stdIn->GetWriteFd();
    steps.stdOutRead = pipes.stdOut->GetReadFd();
    steps.stdOutWrite = pipes.stdOut->GetWriteFd();
    steps.stdErrRead = pipes.stdErr->GetReadFd();
    steps.stdErrWrite = pipes.stdErr->GetWriteFd();
    steps.redirectStdio = params.redirectStdio;
    steps.runAsUser = params.runAsUser.has_value();
    if (params.umask) steps.umask = static_cast<mode_t>(*params.umask);
    steps.resetSignals = params.resetSignals;
    return StartSharedMemoryChild(steps);
  }
  // Every signal is held back across the fork, as for the child in the parent's memory: the child
  // lets them through only once it has no handler of the parent left.
  sigset_t all;
  sigfillset(&all);
  sigset_t parentMask;
  pthread_sigmask(SIG_SETMASK, &all, &parentMask);
  const pid_t pid = fork();
  const int error = errno;
  if (pid == 0) RunChild(path, params, pipes, argv, envp, parentMask);
  pthread_sigmask(SIG_SETMASK, &parentMask, nullptr);
  if (pid == -1) throw errno_exc_t("Failed to fork child process.", error);
  return pid;
}

// waitpid, asked again when a signal interrupted it.
pid_t WaitForPid(pid_t pid, int* status, int options) {
  for (;;) {
    const pid_t result = waitpid(pid, status, options);
    if (result != -1 || errno != EINTR) return result;
  }
}

[[noreturn]] void ThrowWaitFailed(pid_t pid, int error) {
  throw errno_exc_t("waitpid(%1)  failed.", util::to_string(pid), error);
}

[[noreturn]] void ThrowTerminatedBySignal(int signalNumber) {
  throw exc::runtime_exc_t("Child process has been terminated by signal [%1].", signalNumber);
}

}  // namespace

CChildProcess::CIodevReader::CIodevReader(const boost::shared_ptr<io::io_dev_t>& device,
                                          const boost::shared_ptr<std::string>& target,
                                          logging::log_section_t& logSection,
                                          const std::optional<std::size_t>& bound)
    : m_device(device),
      m_target(target),
      m_logSection(logSection),
      m_bound(bound),
      m_passedBound(false),
      m_thread(&CIodevReader::Run, this) {}

CChildProcess::CIodevReader::~CIodevReader() { Join(); }

bool CChildProcess::CIodevReader::Join() {
  try {
    if (m_thread.joinable()) m_thread.join();
  } catch (const std::exception& e) {
    m_logSection.error_exception(e);
  }
  return m_passedBound;
}

void CChildProcess::CIodevReader::Run() {
  // The thread's workload counters go when it ends.
  workload::CThreadWorkloadScope workloadScope;
  try {
    CChildOutputText text(m_bound);
    // Not cleared first: only what the pipe delivers is ever touched, nothing for a silent child.
    const std::unique_ptr<char[]> block(new char[kReadBlockSize]);
    for (;;) {
      const size_t count = m_device->read(block.get(), kReadBlockSize);
      if (count == 0) break;
      text.Take(block.get(), count);
      if (text.Ended()) {
        // A child that writes on past the end of the text must not block on a full pipe, so the rest
        // is read and dropped until end of data or the interrupt.
        m_passedBound = text.PassedBound();
        *m_target = text.Release();
        while (m_device->read(block.get(), kReadBlockSize) > 0) {
        }
        return;
      }
    }
    *m_target = text.Release();
  } catch (const std::exception& e) {
    m_logSection.error_with_exception("Failed to read data from the child process output stream.", e);
  }
}

CChildProcess::CChildProcess(const std::string& path, const SChildProcessParams& params)
    : m_pid(-1),
      m_exitCode(-1),
      m_logSection(params.logSection),
      m_reaped(false),
      m_termSignal(0),
      m_pidFd(-1),
      m_inRelay(false),
      m_outputBound(params.outputBound),
      m_stdOutPassedBound(false),
      m_stdErrPassedBound(false) {
  m_interrupt = boost::make_shared<CPipeInterrupt>();
  SChildPipes pipes;
  pipes.stdIn = CreatePipe(m_interrupt);
  pipes.stdOut = CreatePipe(m_interrupt);
  pipes.stdErr = CreatePipe(m_interrupt);
  pipes.childEnds = {pipes.stdIn->GetReadFd(), pipes.stdOut->GetWriteFd(), pipes.stdErr->GetWriteFd()};

  std::vector<std::string> argumentTexts;
  argumentTexts.reserve(params.args.size() + 3);
  argumentTexts.push_back(path);
  argumentTexts.insert(argumentTexts.end(), params.args.begin(), params.args.end());
  if (!params.pipeFdsArgName.empty()) {
    argumentTexts.push_back(params.pipeFdsArgName);
    argumentTexts.push_back(util::format_text("%1:%2", util::to_string(pipes.stdIn->GetReadFd()),
                                              util::to_string(pipes.stdOut->GetWriteFd())));
  }
  CTextArray argv(std::move(argumentTexts));
  std::unique_ptr<CTextArray> envp;
  if (!params.env.empty()) envp = std::make_unique<CTextArray>(BuildEnvironment(params.env));

  if (!params.suppressCommandLog) {
    // The pipe-descriptor arguments are never shown.
    const std::vector<std::string> masked = MaskPasswordArguments(params.args);
    if (params.logAsShellLine) {
      m_logSection.info(
          exc::format_keeping_errno("Creating child process: %1", FormatCommandLine(path, masked)));
    } else {
      m_logSection.info(exc::format_keeping_errno("Creating child process: %1 with arguments: %2", path,
                                                  util::join(masked, ", ")));
    }
  }

  const auto starting = g_relayStarting.get();
  m_inRelay = starting != nullptr && starting();
  try {
    m_pid = StartChild(path, params, pipes, argv.Get(), envp ? envp->Get() : nullptr);
  } catch (const std::exception&) {
    LeaveRelay();
    throw;
  }
  // Nobody else reaps the child, so its pid still names it here.
  m_pidFd = OpenPidFd(m_pid);
  if (m_inRelay) {
    const auto started = g_relayStarted.get();
    m_inRelay = started != nullptr && started(m_pid, m_pidFd);
  }
  pipes.stdOut->CloseWriteEnd();
  pipes.stdErr->CloseWriteEnd();
  pipes.stdIn->CloseReadEnd();
  m_stdInPipe = pipes.stdIn;
  m_stdIoDevice = boost::make_shared<pipe_dev_t>(pipes.stdOut, pipes.stdIn);
  m_stdErrDevice = boost::make_shared<pipe_dev_t>(pipes.stdErr, boost::shared_ptr<CPipe>());
}

CChildProcess::~CChildProcess() {
  try {
    if (IsRunning()) {
      const int sent = m_pidFd != -1 ? SendSignal(m_pidFd, SIGTERM) : kill(m_pid, SIGTERM);
      if (sent == -1) {
        const int error = errno;
        // ESRCH: the child has gone meanwhile.
        if (error != ESRCH) throw errno_exc_t("Failed to send SIGTERM to child process.", error);
      }
      Wait();
    }
  } catch (const std::exception& e) {
    m_logSection.error_exception(e);
  }
  // Before the pidfd is closed: a signal may be passed on through it until then.
  LeaveRelay();
  if (m_pidFd != -1) close(m_pidFd);
  try {
    // A reader still here belongs to a child that has gone without a wait that stopped the readers;
    // whatever it wrote is in the pipes already, and a process it left behind may hold the pipes
    // open, so the readers are told not to wait for more before they are joined.
    if (m_stdOutReader || m_stdErrReader) m_interrupt->Signal();
  } catch (const std::exception& e) {
    m_logSection.error_exception(e);
  }
  m_stdErrReader.reset();
  m_stdOutReader.reset();
  m_interrupt.reset();
  m_stdErrDevice.reset();
  m_stdIoDevice.reset();
}

boost::shared_ptr<io::io_dev_t> CChildProcess::GetStdIoDevice() const { return m_stdIoDevice; }

boost::shared_ptr<io::io_dev_t> CChildProcess::GetStdErrDevice() const {
  if (!m_stdErrDevice) throw exc::runtime_exc_t("No pipe was attached to stderr stream.");
  return m_stdErrDevice;
}

void CChildProcess::CloseStdIn() {
  if (m_stdInPipe) m_stdInPipe->CloseWriteEnd();
}

pid_t CChildProcess::GetPid() const { return m_pid; }

int CChildProcess::GetPidFd() const { return m_pidFd; }

bool CChildProcess::IsRunning() const {
  if (m_pid <= 0 || m_reaped) return false;
  // The kernel's own process table, not an installed file: no system root applies.
  struct stat info;
  return stat(util::format_text("/proc/%1", util::to_string(m_pid)).c_str(), &info) == 0;
}

void CChildProcess::StartOutputReaders(const boost::shared_ptr<std::string>& stdOutText,
                                       const boost::shared_ptr<std::string>& stdErrText) {
  StartStdOutReader(stdOutText);
  StartStdErrReader(stdErrText);
}

void CChildProcess::StartStdOutReader(const boost::shared_ptr<std::string>& stdOutText) {
  if (m_pid == -1) throw exc::runtime_exc_t("Child process has already been stopped.");
  if (m_stdOutReader)
    throw exc::runtime_exc_t("Child process standard output reading has already been started.");
  m_stdOutReader = boost::make_shared<CIodevReader>(m_stdIoDevice, stdOutText, m_logSection, m_outputBound);
}

void CChildProcess::StartStdErrReader(const boost::shared_ptr<std::string>& stdErrText) {
  if (m_pid == -1) throw exc::runtime_exc_t("Child process has already been stopped.");
  if (m_stdErrReader) {
    throw exc::runtime_exc_t("Child process standard error output reading has already been started.");
  }
  if (!m_stdErrDevice) return;
  m_stdErrReader = boost::make_shared<CIodevReader>(m_stdErrDevice, stdErrText, m_logSection, m_outputBound);
}

void CChildProcess::StopOutputReaders() {
  m_interrupt->Signal();
  if (m_stdOutReader) m_stdOutPassedBound = m_stdOutReader->Join();
  m_stdOutReader.reset();
  if (m_stdErrReader) m_stdErrPassedBound = m_stdErrReader->Join();
  m_stdErrReader.reset();
}

int32_t CChildProcess::Wait() {
  if (m_pid == -1) return m_exitCode;
  if (m_reaped) ThrowTerminatedBySignal(m_termSignal);
  struct sigaction current;
  std::memset(&current, 0, sizeof(current));
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    throw exc::runtime_exc_t(
        "Cannot wait for child process(%1) to be completed since SIGCHLD handler is configured to ignore the "
        "signal.",
        m_pid);
  }
  AwaitEnd();
  int status = 0;
  if (WaitForPid(m_pid, &status, 0) == -1) ThrowWaitFailed(m_pid, errno);
  return TakeWaitStatus(status, true);
}

void CChildProcess::AwaitEnd() const {
  if (m_pidFd == -1) return;
  // In poll, where a signal handler runs at once in every build: ThreadSanitizer holds a handler back
  // while its thread is in waitpid, and a termination signal must reach a relayed child while it runs.
  pollfd ended{m_pidFd, POLLIN, 0};
  while (poll(&ended, 1, -1) == -1 && errno == EINTR) {
  }
}

void CChildProcess::LeaveRelay() {
  if (!m_inRelay) return;
  m_inRelay = false;
  if (const auto ended = g_relayEnded.get()) ended();
}

int32_t CChildProcess::WaitWithTimeout(int32_t timeoutMs, int32_t stepMs) {
  if (m_pid == -1) return m_exitCode;
  if (m_reaped) ThrowTerminatedBySignal(m_termSignal);
  int status = 0;
  pid_t result = WaitForPid(m_pid, &status, WNOHANG);
  while (result == 0 && timeoutMs > 0) {
    util::sleep_ms(stepMs);
    timeoutMs -= stepMs;
    result = WaitForPid(m_pid, &status, WNOHANG);
    // The poll after the time has run out still counts when it saw the exit.
    if (timeoutMs <= 0) break;
  }
  if (result == -1) ThrowWaitFailed(m_pid, errno);
  if (result == 0) throw exc::CTimeIsOutExc("Child process wait timeout.");
  return TakeWaitStatus(status, false);
}

int32_t CChildProcess::TakeWaitStatus(int status, bool stopReadersOnSignal) {
  if (WIFEXITED(status)) {
    m_reaped = true;
    m_exitCode = WEXITSTATUS(status);
    StopOutputReaders();
    m_pid = -1;
    LeaveRelay();
    return m_exitCode;
  }
  if (WIFSIGNALED(status)) {
    m_reaped = true;
    m_termSignal = WTERMSIG(status);
    if (stopReadersOnSignal) StopOutputReaders();
    LeaveRelay();
    ThrowTerminatedBySignal(m_termSignal);
  }
  exc::runtime_exc_t unexpected("Unexpected status: [%1].", status);
  unexpected.set_code(status);
  throw unexpected;
}

int CChildProcess::SendSignal(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

void CChildProcess::SetSignalRelay(bool (*starting)(), bool (*started)(pid_t, int), void (*ended)()) {
  g_relayEnded.set(ended);
  g_relayStarted.set(started);
  g_relayStarting.set(starting);
}

std::string CChildProcess::GetSelfExecPath() {
  try {
    throw exc::runtime_exc_t("CChildProcess::GetSelfExecPath() is not implemented");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get self path.", "CChildProcess", e);
  }
}

}  // namespace posix
