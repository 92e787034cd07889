#pragma once

#include <vector>

#include "perf/perf_event_arg.h"

// The face of the performance log that the library's components see. Every emitting call first asks
// whether its event is enabled and returns at once when it is not. This program starts no
// performance-log writer and enables no event, so every call returns without effect.
namespace perf {

bool IsEventEnabled(int id);

void WriteEvent(int id);
void WriteEvent(int id, int a);
void WriteEvent(int id, int a, int b);
void WriteEvent(int id, int a, unsigned long b);
void WriteEvent(int id, int a, unsigned long b, int c);
void WriteEvent(int id, const CPerfEventArg& a);
void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b);
void WriteEvent(int id, const std::vector<const CPerfEventArg*>& args);

// Writes the writer's buffered records to its file; nothing without a writer.
void Flush();

}  // namespace perf
