#include "perf/perf_events.h"

namespace perf {

namespace {

// Hands an enabled event to the performance-log writer. This program starts none, so there is nowhere
// to write to and no payload is encoded.
void write_enabled(int) {}

}  // namespace

// The enable set stays empty until a performance-log writer is started.
bool IsEventEnabled(int) { return false; }

void WriteEvent(int id) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, int) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, int, int) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, int, unsigned long) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, int, unsigned long, int) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, const CPerfEventArg&) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, const CPerfEventArg&, const CPerfEventArg&) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void WriteEvent(int id, const std::vector<const CPerfEventArg*>&) {
  if (IsEventEnabled(id)) write_enabled(id);
}

void Flush() {}

}  // namespace perf
