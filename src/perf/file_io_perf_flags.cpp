#include "perf/file_io_perf_flags.h"

#include "options/agent_options.h"
#include "perf/perf_events.h"

CFileIoPerfFlags::CFileIoPerfFlags()
    : write(false),
      seek(false),
      read(false),
      set_size(false),
      flush(false),
      close(false),
      MaxRwFlushCntr(0),
      range(false) {}

void CFileIoPerfFlags::Load() {
  read = perf::IsEventEnabled(259);
  write = perf::IsEventEnabled(261);
  seek = perf::IsEventEnabled(257);
  set_size = perf::IsEventEnabled(265);
  flush = perf::IsEventEnabled(263);
  close = perf::IsEventEnabled(517);
  range = perf::IsEventEnabled(270);
  MaxRwFlushCntr = (read || write) ? CAgentOptions::Instance().GetMaxRwFlushCntr() : 0;
}
