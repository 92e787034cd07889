#include "options/agent_options.h"

CAgentOptions& CAgentOptions::Instance() {
  static CAgentOptions options;
  return options;
}

CAgentOptions::CAgentOptions()
    : m_MaxRwFlushCntr(1000), m_PosixFileWriteRetryCount(0), m_PosixSocketConnectionTimeoutSec(-1) {}

uint32_t CAgentOptions::GetPosixFileWriteRetryCount() const { return m_PosixFileWriteRetryCount; }

int32_t CAgentOptions::GetMaxRwFlushCntr() const { return m_MaxRwFlushCntr; }

int32_t CAgentOptions::GetPosixSocketConnectionTimeoutSec() const {
  return m_PosixSocketConnectionTimeoutSec;
}

uint32_t CAgentOptions::GetBufReaderMaxDataSize() const { return m_BufReaderMaxDataSize; }
