#pragma once

#include <cstdint>

// The agent's tunables, one process-wide object holding every option at its default until the options
// loader fills it. The few options that lower layers read (the buffer reader's maximum, the POSIX
// file's write retries, the performance flush interval) reach them through hooks that this object
// fills when it is made.
class CAgentOptions {
 public:
  static CAgentOptions& Instance();

  CAgentOptions(const CAgentOptions&) = delete;
  CAgentOptions& operator=(const CAgentOptions&) = delete;

  // How often a POSIX file write that failed with EIO is retried.
  uint32_t GetPosixFileWriteRetryCount() const;
  // Reads and writes between two flushes of the performance log.
  int32_t GetMaxRwFlushCntr() const;
  // Seconds one socket connect attempt may take; negative: no limit of our own.
  int32_t GetPosixSocketConnectionTimeoutSec() const;

  // Largest blob or text length the byte-buffer reader (cnt::CBufReader) accepts.
  uint32_t GetBufReaderMaxDataSize() const;

 private:
  // Lets tests set single options before the options loader exists.
  friend struct CAgentOptionsTestAccess;

  CAgentOptions();

  int32_t m_MaxRwFlushCntr;
  uint32_t m_PosixFileWriteRetryCount;
  int32_t m_PosixSocketConnectionTimeoutSec;
  uint32_t m_BufReaderMaxDataSize;
};
