/*
 * Writes a signal handler's report through raw descriptors. The constructor opens the log and
 * saves errno. Every Write call ends in WriteBytes, which uses standard error when the open
 * failed. Headers are built in one stack buffer from the format helpers and the thread id, and the
 * text pieces follow as separate writes, mostly synced at once so that a report survives the
 * process dying midway. For a backtrace, a forked child execs the tracer with its output sent to
 * the log, while the parent waits under the tracer time limit; Close restores errno last.
 */
#include "posixsignalsafelib/signal_safe_log_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/signal_safe_format.h"
#include "posixsignalsafelib/tracer_path.h"

namespace posixsignalsafelib {

namespace {

constexpr int kStandardError = 2;
constexpr int kStandardOutput = 1;

// Writes the whole buffer, resuming after partial writes and interruptions.
bool WriteAll(int descriptor, const char* data, size_t size) {
  // A write may accept fewer bytes than asked, so the loop advances by what was taken. Any error
  // other than EINTR stops it and returns false, leaving the rest unwritten.
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void WriteToStandardError(const char* text) { WriteAll(kStandardError, text, strlen(text)); }

// glibc's fork() takes the allocator's locks for the child's sake and deadlocks when the crash
// happened inside malloc; _Fork() is its async-signal-safe form.
pid_t ForkFromHandler() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  return _Fork();
#else
  return fork();
#endif
}

int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Uses the monotonic clock so that a change to the wall clock during the wait cannot shorten or
  // stretch the deadline.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for the stack tracer for at most its time limit, then kills it: a tracer that never ends
// (stopped on a lock, or tracing a process that cannot answer) must not keep a crashed process alive.
void WaitForTracer(pid_t tracer, int signal) {
  const int limit = GetTracerTimeLimit();
  const int64_t deadline = MonotonicMilliseconds() + limit;
  for (;;) {
    // WNOHANG returns 0 while the tracer still runs, which lets the loop check the deadline
    // instead of blocking.
    const pid_t reaped = waitpid(tracer, nullptr, WNOHANG);
    if (reaped == tracer) return;
    if (reaped < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // WaitForTracer receives no writer, so it builds its own; that writer's Close puts errno
      // back afterwards.
      CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
      writer.WriteWithNumber("waitpid call failed, errno: ", error, kSignalLogError);
      writer.Close();
      return;
    }
    if (MonotonicMilliseconds() >= deadline) break;
    // A poll with no descriptors serves as a 10 ms sleep that may be used in a signal handler.
    poll(nullptr, 0, 10);
  }
  kill(tracer, SIGKILL);
  // After SIGKILL a blocking reap collects the tracer so that it leaves no zombie; it is retried
  // only on EINTR.
  while (waitpid(tracer, nullptr, 0) < 0 && errno == EINTR) {
  }
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  writer.Write("Stack tracer did not end within ", kSignalLogError, true, false);
  writer.WriteDecimal(limit, false);
  writer.Write(" milliseconds and was killed.", kSignalLogError, false, true);
  writer.Close();
}

}  // namespace

CSignalSafeLogWriter::CSignalSafeLogWriter(const char* path, bool followSymlinks, int signal)
    : m_descriptor(-1), m_signal(signal), m_savedErrno(errno) {
  if (path != nullptr) {
    int flags = O_RDWR | O_APPEND | O_CREAT;
    // O_NOFOLLOW makes open fail when the final path component is a symbolic link, unless the
    // caller allows following links.
    if (!followSymlinks) flags |= O_NOFOLLOW;
    // Mode 0664 takes effect only when the file is created, and the process umask can narrow it
    // further.
    m_descriptor = open(path, flags, 0664);
    if (m_descriptor < 0) {
      WriteToStandardError("Couldn't open log file: ");
      WriteToStandardError(path);
      WriteToStandardError("\n");
    }
  } else {
    WriteToStandardError("Couldn't open log file: ");
    WriteToStandardError("\n");
  }
}

CSignalSafeLogWriter::~CSignalSafeLogWriter() { Close(); }

void CSignalSafeLogWriter::Close() {
  if (m_descriptor >= 0) {
    fsync(m_descriptor);
    close(m_descriptor);
    m_descriptor = -1;
  }
  // Also without a log: the failed open changed errno, and the interrupted code must not see that.
  errno = m_savedErrno;
}

void CSignalSafeLogWriter::Sync() {
  if (m_descriptor >= 0) fsync(m_descriptor);
}

void CSignalSafeLogWriter::WriteBytes(const char* data, size_t size, bool sync) {
  WriteAll(m_descriptor >= 0 ? m_descriptor : kStandardError, data, size);
  if (sync) Sync();
}

void CSignalSafeLogWriter::WritePiece(const char* text, bool sync) { WriteBytes(text, strlen(text), sync); }

void CSignalSafeLogWriter::WriteHeader(int level) { WriteHeader(level, true); }

void CSignalSafeLogWriter::WriteHeader(int level, bool sync) {
  // Without a log this returns early, so text sent to standard error appears with no header at
  // all.
  if (m_descriptor < 0) return;
  // Built whole and written at once, so that a concurrent line cannot split a header.
  char header[512];
  size_t pos = 0;
  auto append = [&header, &pos](const char* text) {
    const size_t length = strlen(text);
    memcpy(header + pos, text, length);
    pos += length;
  };

  timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
    // A failed clock read leaves the time out, and the header then starts at the thread id.
    pos += FormatUtcTimestamp(now.tv_sec, now.tv_nsec, header);
  }
  // The same 32-bit truncation of pthread_self that the normal log shows, so the lines match.
  char number[256];
  append("<");
  append(FormatUnsignedInteger(static_cast<uint32_t>(pthread_self()), number, 0, 10));
  append("> sig  | ");
  append(GetLevelTag(level));
  append(GetSignalName(m_signal));
  append(". ");
  WriteBytes(header, pos, sync);
}

void CSignalSafeLogWriter::Write(const char* text, int level, bool withHeader, bool withNewline) {
  // The pieces go out unsynced and the line is synced once, after its last piece.
  if (withHeader) WriteHeader(level, false);
  WritePiece(text, false);
  if (withNewline) WritePiece("\n", false);
  Sync();
}

void CSignalSafeLogWriter::WriteWithNumber(const char* text, int number, int level) {
  // Both the header and each following piece are synced; the closing newline comes from
  // WriteDecimal.
  WriteHeader(level);
  WritePiece(text, true);
  WriteDecimal(number, true);
}

void CSignalSafeLogWriter::WriteHex(uint64_t value, bool withNewline) {
  char buffer[256];
  WritePiece("0x", true);
  // minDigits 16 pads to the full 64-bit width, for example 255 gives 0x00000000000000ff.
  WritePiece(FormatUnsignedInteger(value, buffer, 16, 16), true);
  if (withNewline) WritePiece("\n", true);
}

void CSignalSafeLogWriter::WriteDecimal(int value, bool withNewline) {
  char buffer[256];
  WritePiece(FormatInteger(value, buffer, 0, 10), true);
  if (withNewline) WritePiece("\n", true);
}

void CSignalSafeLogWriter::WriteRegisterValue(uint64_t value) {
  char buffer[256];
  WritePiece(FormatUnsignedInteger(value, buffer, 0, 16), true);
  WritePiece("\n", true);
}

void CSignalSafeLogWriter::WriteSignalInfo(const siginfo_t* info) {
  // A local zeroed record is used when info is null, so the field reads below need no null checks.
  siginfo_t zero;
  if (info == nullptr) {
    memset(&zero, 0, sizeof(zero));
    info = &zero;
  }
  WriteHeader(kSignalLogInfo);
  WritePiece("Received signal [", true);
  WriteDecimal(info->si_signo, false);
  WritePiece("] from uid [", true);
  WriteDecimal(static_cast<int>(info->si_uid), false);
  WritePiece("], PID [", true);
  WriteDecimal(static_cast<int>(info->si_pid), false);
  WritePiece("], code [", true);
  WriteDecimal(info->si_code, false);
  WritePiece("]", true);
  WritePiece("\n", true);
}

void CSignalSafeLogWriter::WriteSenderCommandLine(pid_t pid) {
  char path[64];
  char number[256];
  size_t length = 0;
  // Builds "/proc/<pid>/cmdline" without snprintf, for example pid 1234 gives
  // "/proc/1234/cmdline". The longest int needs 6 + 11 + 8 + 1 = 26 bytes, well inside the 64.
  for (const char* piece : {"/proc/", FormatInteger(static_cast<int>(pid), number, 0, 10), "/cmdline"}) {
    memcpy(path + length, piece, strlen(piece));
    length += strlen(piece);
  }
  path[length] = '\0';

  const int file = open(path, O_RDONLY);
  if (file < 0) {
    const int error = errno;
    // A sender that has already gone (ENOENT) is logged as info; any other failure is logged as an
    // error together with its errno.
    if (error == ENOENT) {
      Write("cmdline of the process, that sent the signal doesn't exist", kSignalLogInfo, true, true);
    } else {
      WriteHeader(kSignalLogError);
      WritePiece("Cannot open file '", true);
      WritePiece(path, true);
      WritePiece("', errno: ", true);
      WriteDecimal(error, true);
    }
    return;
  }

  Write("Commandline of the process, that sent the signal: ", kSignalLogInfo, true, false);
  char chunk[255];
  for (;;) {
    const ssize_t count = read(file, chunk, sizeof(chunk));
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      WriteHeader(kSignalLogError);
      WritePiece("Failed to read data from file '", true);
      WritePiece(path, true);
      WritePiece("', errno: ", true);
      WriteDecimal(error, true);
      break;
    }
    // End of file closes the line that the "Commandline" header opened.
    if (count == 0) {
      WriteBytes("\n", 1, false);
      break;
    }
    for (ssize_t i = 0; i < count; ++i) {
      // The arguments in cmdline are separated by NUL bytes; spaces keep them on one readable
      // line.
      if (chunk[i] == '\0') chunk[i] = ' ';
    }
    // Uses WriteAll rather than WritePiece because the chunk is not NUL-terminated; its length is
    // the byte count read.
    if (!WriteAll(m_descriptor >= 0 ? m_descriptor : kStandardError, chunk, static_cast<size_t>(count))) {
      WriteWithNumber("Failed to write read buffer to the log file, errno: ", errno, kSignalLogError);
      break;
    }
  }
  close(file);
}

void CSignalSafeLogWriter::WriteCrashInfo(const siginfo_t* info) {
  siginfo_t zero;
  if (info == nullptr) {
    memset(&zero, 0, sizeof(zero));
    info = &zero;
  }
  // The place stays two zero fields; the fault address has its own line below.
  Write(" Segmentation fault at ", kSignalLogError, true, false);
  WriteHex(0, false);
  WritePiece(" ", true);
  WriteHex(0, true);

  Write(" info.si_errno = ", kSignalLogError, true, false);
  WriteDecimal(info->si_errno, true);
  Write(" info.si_code  = ", kSignalLogError, true, false);
  WriteDecimal(info->si_code, true);
  Write(" info.si_addr  = ", kSignalLogError, true, false);
  // si_addr passes through uintptr_t so that the address prints as 16 hexadecimal digits.
  WriteHex(reinterpret_cast<uintptr_t>(info->si_addr), true);
}

void CSignalSafeLogWriter::WriteBacktrace(int signal) {
  Write(" Backtrace:", kSignalLogError, true, true);
  // errno is saved here because the fork, the wait and the fallback writers may change it before
  // the closing line is written.
  const int savedErrno = errno;

  const pid_t child = ForkFromHandler();
  if (child < 0) {
    const int error = errno;
    CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
    writer.WriteWithNumber("Fork call failed, errno: ", error, kSignalLogError);
    writer.Close();
  } else if (child == 0) {
    // In the child, a new writer opens its own descriptor. dup2 makes it the tracer's standard
    // output, and it stays open across exec because open was not given O_CLOEXEC.
    CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
    char number[256];
    // In the child, getppid is the crashing process, which is the one the tracer must inspect.
    const char* parent = FormatInteger(static_cast<int>(getppid()), number, 0, 10);
    // Without a log the trace joins the rest of the report on standard error.
    const int output = writer.GetDescriptor() >= 0 ? writer.GetDescriptor() : kStandardError;
    if (dup2(output, kStandardOutput) < 0) {
      writer.WriteWithNumber("Rerouting output to the log file failed, errno: ", errno, kSignalLogError);
    }
    // argv[0] is "pstack" whatever path GetTracerPath returns; execl returns only on failure.
    execl(GetTracerPath(), "pstack", parent, static_cast<char*>(nullptr));
    writer.WriteWithNumber("execl /bin/pstack call failed, errno: ", errno, kSignalLogError);
    // _exit, not exit, so the child does not run the parent's atexit handlers or flush the stdio
    // buffers it inherited through the fork.
    _exit(1);
  } else {
    WaitForTracer(child, signal);
  }

  errno = savedErrno;
  Write(" End of stack trace.", kSignalLogError, true, true);
}

}  // namespace posixsignalsafelib
