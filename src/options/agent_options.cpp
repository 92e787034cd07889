#include "options/agent_options.h"

CAgentOptions& CAgentOptions::Instance() {
  static CAgentOptions options;
  return options;
}

CAgentOptions::CAgentOptions() : m_MaxRwFlushCntr(1000), m_PosixFileWriteRetryCount(0) {}

uint32_t CAgentOptions::GetPosixFileWriteRetryCount() const { return m_PosixFileWriteRetryCount; }

int32_t CAgentOptions::GetMaxRwFlushCntr() const { return m_MaxRwFlushCntr; }
