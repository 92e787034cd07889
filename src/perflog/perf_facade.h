#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "perflog/perf_event_set.h"
#include "perflog/perf_log_writer.h"

class CAgentOptions;

namespace perf {

class CPerfFacade;

// The process-wide performance-log object, made on first use. It is never destroyed, so that file
// operations of late static destructors can still ask the enable set; the writer is released at
// process exit, which flushes it. When it is made it fills the event API's hook (perf/perf_log_hook.h),
// through which the lower layers' events reach it.
CPerfFacade& GetPerfFacade();

// "/tmp/OskelBackup/PerfData/<role>.<pid>.<DDMMYYYY>T<HHMM>.bin" (under the system root) from the local
// time; empty when the local time cannot be obtained.
std::string MakeLogFileName(const std::string& role);

// The agent's start-up from the Collect… options, and the fixed one of the role "WanSvc" (part of the
// event API of perf/perf_events.h, declared here because they read the agent options). Neither
// throws a std::exception: failures are logged.
void InitAgentPerfLog(const CAgentOptions& options);
void InitWanSvcPerfLog();

// The enable set and the writer. The log is off until an initialisation starts a writer; from then on
// every enabled event becomes one record of that writer. The set is filled and the writer replaced
// during start-up, before other threads write: both are read without a lock.
class CPerfFacade {
 public:
  CPerfFacade(const CPerfFacade&) = delete;
  CPerfFacade& operator=(const CPerfFacade&) = delete;

  // The agent's start-up: the set from the Collect… options; with any event enabled, a writer on a new
  // file under /tmp/OskelBackup/PerfData/ with a buffer of PerfBufSize bytes. Never throws: a failure
  // is logged as "Failed to initialize performance log.".
  void InitAgent(const CAgentOptions& options);
  // The same for the role "WanSvc", with its fixed set and a 10 MiB buffer.
  void InitWanSvc();
  // Replaces the writer (the old one flushes when released) and writes the first three records:
  // 0x1203 with 2, 0x1202 with the monotonic clock's ticks per second, 0x1201 with the local date and
  // time. Like every record they are written only while their group 0x1200 is enabled. A failure to
  // construct the writer propagates and leaves no writer.
  void Start(const std::string& path, uint64_t buffer_size);

  // Do nothing without a writer.
  void Write(int id, uint64_t length, const void* payload);
  void Flush();
  // Writes and flushes do nothing afterwards; the started flag stays.
  void DropWriter();

  // True once a writer has been started, never reset.
  bool IsStarted() const { return m_started; }
  const CPerfEventSet& GetEventSet() const { return m_events; }
  CPerfEventSet& GetEventSet() { return m_events; }

 private:
  friend CPerfFacade& GetPerfFacade();
  CPerfFacade();

  bool m_started;
  CPerfEventSet m_events;
  boost::shared_ptr<CPerfLogWriter> m_writer;
};

}  // namespace perf
