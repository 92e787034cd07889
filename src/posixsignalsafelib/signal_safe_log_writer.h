#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>

namespace posixsignalsafelib {

// Levels of a line header; the handlers use kSignalLogInfo and kSignalLogError.
enum ESignalLogLevel : int {
  kSignalLogDebug = 0,
  kSignalLogTrace = 1,
  kSignalLogInfo = 2,
  kSignalLogWarning = 3,
  kSignalLogError = 4,
};

// Appends the lines of one signal-handler invocation to the log file. Built on the handler's stack;
// uses only async-signal-safe calls, allocates nothing and takes no lock. Every piece is its own
// write to a file opened with O_APPEND, so concurrent reports may interleave but never overwrite.
// When the log cannot be opened every text goes to standard error instead, without headers.
class CSignalSafeLogWriter {
 public:
  // Handlers pass GetLogFilePath(), GetFollowSymlinks() and the signal they received.
  CSignalSafeLogWriter(const char* path, bool followSymlinks, int signal);
  ~CSignalSafeLogWriter();
  CSignalSafeLogWriter(const CSignalSafeLogWriter&) = delete;
  CSignalSafeLogWriter& operator=(const CSignalSafeLogWriter&) = delete;

  // Syncs and closes the log, then puts back the errno seen when the writer was built.
  void Close();
  int GetDescriptor() const { return m_descriptor; }

  // "[dd.mm.yyyy hh:mm:ss.mmm UTC] <thread> sig  | <tag><signal name>. "; only to an open log.
  void WriteHeader(int level);
  void Write(const char* text, int level, bool withHeader, bool withNewline);
  void WriteWithNumber(const char* text, int number, int level);
  // "0x" and sixteen lower-case hexadecimal digits.
  void WriteHex(uint64_t value, bool withNewline);
  void WriteDecimal(int value, bool withNewline);
  // Lower-case hexadecimal without leading zeros, then a newline.
  void WriteRegisterValue(uint64_t value);

  // "Received signal [signo] from uid [uid], PID [pid], code [code]". A null `info` reads as an
  // all-zero record, here and in WriteCrashInfo.
  void WriteSignalInfo(const siginfo_t* info);
  // The command line of the signal's sender from /proc, its NUL separators written as spaces.
  void WriteSenderCommandLine(pid_t pid);
  // The four fault lines: place, si_errno, si_code and si_addr.
  void WriteCrashInfo(const siginfo_t* info);
  // Runs the stack tracer on this process with its output appended to the log.
  void WriteBacktrace(int signal);

 private:
  // Writes one piece where the writer's text goes; syncs the log afterwards when asked.
  void WritePiece(const char* text, bool sync);
  void WriteBytes(const char* data, size_t size, bool sync);
  void WriteHeader(int level, bool sync);
  void Sync();

  int m_descriptor;
  int m_signal;
  int m_savedErrno;
};

}  // namespace posixsignalsafelib
