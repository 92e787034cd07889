#pragma once

#include <sys/types.h>

#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/io_dev.h"
#include "posix/child_process_params.h"
#include "posix/pipe.h"
#include "posix/pipe_interrupt.h"

namespace logging {
class log_section_t;
}

namespace posix {

// A program started with execvp (in a child that shares the parent's memory until then), its standard streams
// on three pipes that share one interrupt. The constructor starts it; the owner then talks to it through the
// devices or starts the built-in readers, and waits. Destroying the object while the child still runs
// terminates it with SIGTERM. One thread owns an object; it has no lock of its own.
class CChildProcess {
 public:
  // Collects one output stream on a thread of its own, in blocks of up to 64 KiB, as CChildOutputText
  // gathers it: carriage returns dropped, the text ended at the first NUL byte or, under a bound, not
  // gathered when it is longer. The stream is read on to its end all the same, so that the child never
  // blocks on a full pipe. The text reaches the target once, when it has ended. Releasing the last
  // reference joins the thread.
  class CIodevReader {
   public:
    CIodevReader(const boost::shared_ptr<io::io_dev_t>& device, const boost::shared_ptr<std::string>& target,
                 logging::log_section_t& logSection, const std::optional<std::size_t>& bound = std::nullopt);
    ~CIodevReader();
    CIodevReader(const CIodevReader&) = delete;
    CIodevReader& operator=(const CIodevReader&) = delete;

    // Waits for the reading to end; returns whether the text passed the bound (the target then got
    // an empty text).
    bool Join();

   private:
    void Run();

    boost::shared_ptr<io::io_dev_t> m_device;
    boost::shared_ptr<std::string> m_target;
    logging::log_section_t& m_logSection;
    std::optional<std::size_t> m_bound;
    // Written by the thread, read once it has been joined.
    bool m_passedBound;
    // Refers to this object without holding a reference, so the last reference is always released
    // on another thread, which joins it.
    boost::thread m_thread;
  };

  // Starts the child; `path` is searched in PATH when it holds no slash. A program that cannot be
  // executed is not an error here: the child exits with the exec error number and says why on its
  // standard error.
  CChildProcess(const std::string& path, const SChildProcessParams& params);
  virtual ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // read gives the child's standard output, write feeds its standard input.
  boost::shared_ptr<io::io_dev_t> GetStdIoDevice() const;
  boost::shared_ptr<io::io_dev_t> GetStdErrDevice() const;
  // Closes the parent's end of the standard-input pipe: the child reads end of file. For owners that
  // never feed the child, which would otherwise wait for input for ever.
  void CloseStdIn();

  // -1 after a wait that collected an exit code; a child that died by a signal keeps its pid here.
  pid_t GetPid() const;
  // Whether /proc still has the child (a zombie counts); false once a wait has reaped it.
  bool IsRunning() const;

  void StartOutputReaders(const boost::shared_ptr<std::string>& stdOutText,
                          const boost::shared_ptr<std::string>& stdErrText);
  void StartStdOutReader(const boost::shared_ptr<std::string>& stdOutText);
  void StartStdErrReader(const boost::shared_ptr<std::string>& stdErrText);
  // Ends the readers' waits and joins them; data already in the pipes is still collected.
  void StopOutputReaders();
  // Whether the text of the standard output (or error) reader was longer than the parameters'
  // output bound, and so reached its target empty; known once the readers have been stopped.
  bool StdOutPassedBound() const { return m_stdOutPassedBound; }
  bool StdErrPassedBound() const { return m_stdErrPassedBound; }

  // The exit code (0 to 255). A child killed by a signal raises "Child process has been terminated by
  // signal [N].", also when asked again. A finished child returns its code without a system call.
  int32_t Wait();
  // Polls every stepMs milliseconds; raises exc::CTimeIsOutExc "Child process wait timeout." when
  // timeoutMs runs out, leaving the child running and the object usable.
  int32_t WaitWithTimeout(int32_t timeoutMs, int32_t stepMs);

  // Not available on this platform: always raises.
  static std::string GetSelfExecPath();

  // Refers to the child until the object is gone, also once the child was reaped; -1 when the kernel
  // gave none.
  int GetPidFd() const;

  // Termination signals and the child that the process waits for: whoever handles those signals (the
  // installer) may pass one on to that child, so that the child can end in order, and end the process
  // by it once the child has ended. A child process takes part through these steps, set once before
  // the first child starts; with none set, a signal acts on this process alone. The steps are:
  // - `starting`, before the child is started: takes the place of the child that signals are passed
  //   on to; false when another one holds it, and this child then takes no further part.
  // - `started`, once the child has started: signals go to it through `pidfd`, which stays open at
  //   least until `ended` has returned (-1 when the kernel gave none; `pid` is not reaped yet). False
  //   when the place was given up instead, and the child then takes no further part.
  // - `ended`, once the child has ended and was reaped, or could not be started: gives the place up
  //   and, when a signal was passed on meanwhile, ends the process by it instead of returning.
  static void SetSignalRelay(bool (*starting)(), bool (*started)(pid_t pid, int pidfd), void (*ended)());

  // pidfd_send_signal: -1 with errno on failure. A bare system call, safe in a signal handler.
  static int SendSignal(int pidfd, int signal);

 private:
  // Decodes a status returned by waitpid for this child; returns the exit code or raises.
  int32_t TakeWaitStatus(int status, bool stopReadersOnSignal);
  // Returns once the child has ended, without reaping it.
  void AwaitEnd() const;
  // The relay's `ended`, once.
  void LeaveRelay();

  boost::shared_ptr<io::io_dev_t> m_stdIoDevice;
  boost::shared_ptr<io::io_dev_t> m_stdErrDevice;
  pid_t m_pid;
  int32_t m_exitCode;
  logging::log_section_t& m_logSection;
  boost::shared_ptr<CPipeInterrupt> m_interrupt;
  boost::shared_ptr<CIodevReader> m_stdOutReader;
  boost::shared_ptr<CIodevReader> m_stdErrReader;
  boost::shared_ptr<CPipe> m_stdInPipe;
  // Set once a wait has collected the child's status, also when it died by a signal: its pid may
  // then belong to another process, which must never be signalled or waited for.
  bool m_reaped;
  // The signal that ended the child, 0 when none did.
  int m_termSignal;
  int m_pidFd;
  // Holds the relay's place: `ended` is still to come.
  bool m_inRelay;
  // For the built-in readers, from the parameters.
  std::optional<std::size_t> m_outputBound;
  bool m_stdOutPassedBound;
  bool m_stdErrPassedBound;
};

}  // namespace posix
