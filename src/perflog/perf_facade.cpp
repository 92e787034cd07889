/*
 * Owns the process-wide performance log: the facade with its event set and writer, the hook object
 * the lower-layer event API calls through, and the file naming and start-up sequence.
 * GetPerfFacade creates the facade on first call inside a static holder. The holder's constructor
 * registers the hook, and its destructor drops the writer at exit, while the facade itself is
 * never deleted. An Init… function fills the set, and Start then opens a writer and writes the
 * log's first records. Write and Flush work on a local copy of the writer pointer.
 */
#include "perflog/perf_facade.h"

#include <time.h>

#include <cstdio>
#include <exception>

#include "base/process_clock.h"
#include "logfile/posix_log_file.h"
#include "logging/report_helpers.h"
#include "logging/standard_sections.h"
#include "options/agent_options.h"
#include "perf/perf_events.h"
#include "perf/perf_log_hook.h"
#include "text/format_message.h"

namespace perf {

namespace {

const uint64_t kWanSvcBufferSize = 10485760;
const char kInitFailed[] = "Failed to initialize performance log.";
const char kEnabled[] = "Performance log is enabled, path: '%1'.";

bool local_now(tm& out) {
  const time_t now = ::time(nullptr);
  return now != static_cast<time_t>(-1) && ::localtime_r(&now, &out) != nullptr;
}

// 1 / (the resolution's nanoseconds × 10^-9), truncated; the seconds part of the resolution is not
// used, as the log's readers expect.
uint64_t clock_ticks_per_second() {
  timespec resolution{};
  // A failed call or a resolution whose nanosecond part is 0 gives 0. A 1 ns resolution gives
  // about 10^9, since the double quotient is truncated.
  if (::clock_getres(CLOCK_MONOTONIC, &resolution) != 0 || resolution.tv_nsec <= 0) return 0;
  return static_cast<uint64_t>(1.0 / (static_cast<double>(resolution.tv_nsec) * 1e-9));
}

// The event API's view of the facade (perf/perf_log_hook.h).
class facade_log_t final : public i_perf_log_t {
 public:
  bool IsEventEnabled(int id) const override { return GetPerfFacade().GetEventSet().IsEnabled(id); }
  bool IsEventGroupEnabled(int id) const override { return GetPerfFacade().GetEventSet().IsGroupEnabled(id); }
  bool IsStarted() const override { return GetPerfFacade().IsStarted(); }
  void Write(int id, uint64_t length, const void* payload) override {
    GetPerfFacade().Write(id, length, payload);
  }
  void Flush() override { GetPerfFacade().Flush(); }
};

// Never destroyed, like the facade.
i_perf_log_t& facade_log() {
  static facade_log_t* const log = new facade_log_t();
  return *log;
}

// Holds the never-destroyed facade and releases its writer at exit.
struct facade_holder_t {
  // The hook is registered once, when the first GetPerfFacade call constructs the holder.
  explicit facade_holder_t(CPerfFacade* created) : facade(created) { set_perf_log_source(&facade_log); }
  // This runs at static destruction; the facade and its event set stay usable afterwards.
  ~facade_holder_t() { facade->DropWriter(); }
  CPerfFacade* facade;
};

}  // namespace

CPerfFacade& GetPerfFacade() {
  static facade_holder_t holder(new CPerfFacade());
  return *holder.facade;
}

std::string MakeLogFileName(const std::string& role) {
  tm now{};
  if (!local_now(now)) return std::string();
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%02d%02d%04dT%02d%02d", now.tm_mday, now.tm_mon + 1,
                now.tm_year + 1900, now.tm_hour, now.tm_min);
  return posix::GetBackupTempPath("PerfData/" + role + "." + std::to_string(util::get_current_process_id()) +
                                  "." + stamp + ".bin");
}

CPerfFacade::CPerfFacade() : m_started(false) {}

void CPerfFacade::InitAgent(const CAgentOptions& options) {
  try {
    const std::string name = MakeLogFileName("Agent");
    // When the local time cannot be read, the log stays off and nothing is logged.
    if (name.empty()) return;
    m_events.LoadFromOptions(options);
    // With no Collect… option on, no file or writer is made and IsStarted stays false.
    if (m_events.IsEmpty()) return;
    logging::default_section().info(util::format_message(kEnabled, name));
    // This message is logged before Start, so it appears even if the writer then fails. InitWanSvc
    // logs its message only after Start succeeds.
    Start(name, options.GetPerfBufSize());
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception(kInitFailed, e);
  }
}

void CPerfFacade::InitWanSvc() {
  try {
    const std::string name = MakeLogFileName("WanSvc");
    if (name.empty()) return;
    m_events.LoadWanSvcSet();
    Start(name, kWanSvcBufferSize);
    logging::default_section().info(util::format_message(kEnabled, name));
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception(kInitFailed, e);
  }
}

void CPerfFacade::Start(const std::string& path, uint64_t buffer_size) {
  // The old writer is released before the new file is opened. If the constructor throws, m_writer
  // stays empty and m_started keeps its old value.
  m_writer.reset();
  m_writer = boost::shared_ptr<CPerfLogWriter>(new CPerfLogWriter(path, buffer_size));
  m_started = true;

  WriteEvent(0x1203, 2);
  WriteEvent(0x1202, CPerfEventArg(static_cast<unsigned long>(clock_ticks_per_second())));
  tm now{};
  uint64_t date = 0, clock_time = 0;
  if (local_now(now)) {
    // Each value packs three fields into 16-bit steps. For the time part, hour 14, minute 7 and
    // second 30 give 14 × 2^32 + 7 × 65536 + 30 = 60130000926. Both values stay 0 when the local
    // time is unavailable.
    date = (static_cast<uint64_t>(now.tm_year) << 32) + (static_cast<uint64_t>(now.tm_mon) << 16) +
           static_cast<uint64_t>(now.tm_mday);
    clock_time = (static_cast<uint64_t>(now.tm_hour) << 32) + (static_cast<uint64_t>(now.tm_min) << 16) +
                 static_cast<uint64_t>(now.tm_sec);
  }
  WriteEvent(0x1201, CPerfEventArg(static_cast<unsigned long>(date)),
             CPerfEventArg(static_cast<unsigned long>(clock_time)));
}

void CPerfFacade::Write(int id, uint64_t length, const void* payload) {
  // The local copy keeps this writer alive for the whole call.
  const boost::shared_ptr<CPerfLogWriter> writer = m_writer;
  if (writer) writer->Write(id, length, payload);
}

void CPerfFacade::Flush() {
  const boost::shared_ptr<CPerfLogWriter> writer = m_writer;
  if (writer) writer->Flush();
}

void CPerfFacade::DropWriter() { m_writer.reset(); }

void InitAgentPerfLog(const CAgentOptions& options) {
  try {
    // InitAgent already logs its own failures; this handler catches what escapes it, such as a
    // failure while creating the facade on first use.
    GetPerfFacade().InitAgent(options);
  } catch (const std::exception& e) {
    logging::log_exception(e);
  }
}

void InitWanSvcPerfLog() {
  try {
    GetPerfFacade().InitWanSvc();
  } catch (const std::exception& e) {
    logging::log_exception(e);
  }
}

}  // namespace perf
