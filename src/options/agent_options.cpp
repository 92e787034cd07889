#include "options/agent_options.h"

#include "base/buf_reader.h"
#include "perf/file_io_perf_flags.h"
#include "posix/posix_file.h"

CAgentOptions& CAgentOptions::Instance() {
  static CAgentOptions options;
  return options;
}

CAgentOptions::CAgentOptions()
    : m_MaxRwFlushCntr(CFileIoPerfFlags::kDefaultMaxRwFlushCntr),
      m_PosixFileWriteRetryCount(posix::posix_file_t::kDefaultWriteRetryCount),
      m_PosixSocketConnectionTimeoutSec(-1),
      m_BufReaderMaxDataSize(cnt::CBufReader::kDefaultMaxDataSize) {
  // The layers below read these options through their hooks; from now on they read this object.
  cnt::CBufReader::SetMaxDataSizeSource([] { return Instance().GetBufReaderMaxDataSize(); });
  posix::posix_file_t::SetWriteRetryCountSource([] { return Instance().GetPosixFileWriteRetryCount(); });
  CFileIoPerfFlags::SetMaxRwFlushCntrSource([] { return Instance().GetMaxRwFlushCntr(); });
}

uint32_t CAgentOptions::GetPosixFileWriteRetryCount() const { return m_PosixFileWriteRetryCount; }

int32_t CAgentOptions::GetMaxRwFlushCntr() const { return m_MaxRwFlushCntr; }

int32_t CAgentOptions::GetPosixSocketConnectionTimeoutSec() const {
  return m_PosixSocketConnectionTimeoutSec;
}

uint32_t CAgentOptions::GetBufReaderMaxDataSize() const { return m_BufReaderMaxDataSize; }
