/*
 * Copies per-event enable flags from the performance log into a plain record. The flush interval
 * is read through a hook that a higher layer fills.
 */
#include "perf/file_io_perf_flags.h"

#include "base/hook.h"
#include "perf/perf_events.h"

namespace {

util::hook_t<int32_t()> g_max_rw_flush_cntr_source;

int32_t current_max_rw_flush_cntr() {
  const auto source = g_max_rw_flush_cntr_source.get();
  // An unset hook yields kDefaultMaxRwFlushCntr, which is 1000.
  return source != nullptr ? source() : CFileIoPerfFlags::kDefaultMaxRwFlushCntr;
}

}  // namespace

void CFileIoPerfFlags::SetMaxRwFlushCntrSource(int32_t (*source)()) {
  g_max_rw_flush_cntr_source.set(source);
}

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
  // The source is called only when read or write is on; otherwise the interval is forced to 0.
  MaxRwFlushCntr = (read || write) ? current_max_rw_flush_cntr() : 0;
}
