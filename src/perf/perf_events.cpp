/*
 * Encodes events into payload bytes and hands them to the performance log reached through a hook.
 * Each public emitter first asks IsEventEnabled, which is false while the hook is empty, then
 * encodes with put and passes the bytes to write_record. The fixed-argument overloads build a
 * stack buffer of exact size, while the argument-object overloads go through write_args, which
 * measures all arguments first and then fills a vector.
 */
#include "perf/perf_events.h"

#include <cstdint>
#include <cstring>

#include "base/hook.h"
#include "perf/perf_log_hook.h"

namespace perf {

namespace {

// Holds the function that yields the log; it stays empty until set_perf_log_source runs.
util::hook_t<i_perf_log_t&()> g_perf_log_source;

// The performance log, or nothing while the performance-log object has not been made.
i_perf_log_t* perf_log() {
  const auto source = g_perf_log_source.get();
  return source != nullptr ? &source() : nullptr;
}

void write_record(int id, uint64_t length, const void* payload) {
  if (i_perf_log_t* log = perf_log()) log->Write(id, length, payload);
}

// Writes one fixed-size argument, its type byte first, and returns the position after it.
template <typename T>
char* put(char* out, EPerfArgType type, T value) {
  *out = static_cast<char>(type);
  // memcpy instead of a typed store, since out + 1 is not aligned for T; the bytes keep host
  // order.
  std::memcpy(out + 1, &value, sizeof(value));
  return out + 1 + sizeof(value);
}

char* put(char* out, const CPerfEventArgBase& arg) {
  *out = static_cast<char>(arg.GetType());
  // A zero size skips memcpy, whose pointers must not be null even when it copies no bytes.
  if (arg.GetSize() != 0) std::memcpy(out + 1, arg.GetData(), static_cast<size_t>(arg.GetSize()));
  return out + 1 + arg.GetSize();
}

// These overloads let write_args walk both a vector of pointers and a list of base objects with
// the same loop.
const CPerfEventArgBase& arg_of(const CPerfEventArg* arg) { return *arg; }
const CPerfEventArgBase& arg_of(const CPerfEventArgBase& arg) { return arg; }

template <typename Args>
void write_args(int id, const Args& args) {
  uint64_t size = 0;
  // The first pass sums each payload plus its type byte, so the buffer is sized exactly: a text
  // "ab" (3 bytes with its 0) and an int32 need 4 + 5 = 9 bytes. An empty list gives a zero-length
  // record.
  for (const auto& arg : args) size += arg_of(arg).GetSize() + 1;
  std::vector<char> payload(static_cast<size_t>(size));
  char* out = payload.data();
  for (const auto& arg : args) out = put(out, arg_of(arg));
  write_record(id, size, payload.data());
}

}  // namespace

void set_perf_log_source(i_perf_log_t& (*source)()) { g_perf_log_source.set(source); }

bool IsEventEnabled(int id) {
  const i_perf_log_t* log = perf_log();
  return log != nullptr && log->IsEventEnabled(id);
}

bool IsEventGroupEnabled(int id) {
  const i_perf_log_t* log = perf_log();
  return log != nullptr && log->IsEventGroupEnabled(id);
}

bool IsPerfLogEnabled() {
  const i_perf_log_t* log = perf_log();
  return log != nullptr && log->IsStarted();
}

void WriteEvent(int id) {
  if (!IsEventEnabled(id)) return;
  write_record(id, 0, nullptr);
}

void WriteEvent(int id, int a) {
  if (!IsEventEnabled(id)) return;
  char payload[5];
  put(payload, EPerfArgInt32, int32_t(a));
  write_record(id, sizeof(payload), payload);
}

void WriteEvent(int id, int a, int b) {
  if (!IsEventEnabled(id)) return;
  char payload[10];
  put(put(payload, EPerfArgInt32, int32_t(a)), EPerfArgInt32, int32_t(b));
  write_record(id, sizeof(payload), payload);
}

void WriteEvent(int id, int a, unsigned long b) {
  if (!IsEventEnabled(id)) return;
  // 1 + 4 bytes for the int, then 1 + 8 for the 64-bit value.
  char payload[14];
  put(put(payload, EPerfArgInt32, int32_t(a)), EPerfArgUInt64, uint64_t(b));
  write_record(id, sizeof(payload), payload);
}

void WriteEvent(int id, int a, unsigned long b, int c) {
  if (!IsEventEnabled(id)) return;
  char payload[19];
  put(put(put(payload, EPerfArgInt32, int32_t(a)), EPerfArgUInt64, uint64_t(b)), EPerfArgInt32, int32_t(c));
  write_record(id, sizeof(payload), payload);
}

void WriteEvent(int id, const CPerfEventArg& a) {
  if (!IsEventEnabled(id)) return;
  // The brace list becomes a vector of pointers, so these overloads allocate.
  WriteEventArgs(id, {&a});
}

void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b) {
  if (!IsEventEnabled(id)) return;
  WriteEventArgs(id, {&a, &b});
}

void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b, const CPerfEventArg& c) {
  if (!IsEventEnabled(id)) return;
  WriteEventArgs(id, {&a, &b, &c});
}

void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b, const CPerfEventArg& c,
                const CPerfEventArg& d) {
  if (!IsEventEnabled(id)) return;
  WriteEventArgs(id, {&a, &b, &c, &d});
}

void WriteEvent(int id, const std::vector<const CPerfEventArg*>& args) {
  if (!IsEventEnabled(id)) return;
  WriteEventArgs(id, args);
}

void WriteEvent(int id, const std::list<CPerfEventArgBase>& args) {
  if (!IsEventEnabled(id)) return;
  write_args(id, args);
}

// Callers that want the enable check make it themselves, as the WriteEvent overloads do before
// calling this.
void WriteEventArgs(int id, const std::vector<const CPerfEventArg*>& args) { write_args(id, args); }

void Flush() {
  if (i_perf_log_t* log = perf_log()) log->Flush();
}

}  // namespace perf
