#pragma once

#include <cstdint>

// The agent's tunables, one process-wide object holding every option at its default until the options
// loader fills it.
class CAgentOptions {
 public:
  static CAgentOptions& Instance();

  CAgentOptions(const CAgentOptions&) = delete;
  CAgentOptions& operator=(const CAgentOptions&) = delete;

  // How often a POSIX file write that failed with EIO is retried.
  uint32_t GetPosixFileWriteRetryCount() const;
  // Reads and writes between two flushes of the performance log.
  int32_t GetMaxRwFlushCntr() const;

 private:
  CAgentOptions();

  int32_t m_MaxRwFlushCntr;
  uint32_t m_PosixFileWriteRetryCount;
};
