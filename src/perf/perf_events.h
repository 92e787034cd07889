#pragma once

#include <list>
#include <vector>

#include "perf/perf_event_arg.h"

// The face of the performance log that the library's components see: thin calls over the
// process-wide performance-log object (perf::GetPerfFacade, src/perflog/), which they reach through
// the hook of perf_log_hook.h since it lies in a higher layer. Every emitting call first asks whether
// its event is enabled and returns at once when it is not, before any argument is encoded; with no
// writer started, an enabled event is encoded and then dropped. No call throws for I/O reasons: a
// failing flush is logged and its records are lost.
//
// The payload of an event is, per argument in order, its type byte followed by its bytes (host byte
// order, no count, no padding); an event without arguments has an empty payload.
namespace perf {

// False when the set is empty or does not reach the event's group.
bool IsEventEnabled(int id);
// Whether any event of the id's group is enabled.
bool IsEventGroupEnabled(int id);
// True once a writer has been started.
bool IsPerfLogEnabled();

// The members with fixed arguments encode into a small local buffer and allocate nothing.
void WriteEvent(int id);
void WriteEvent(int id, int a);
void WriteEvent(int id, int a, int b);
void WriteEvent(int id, int a, unsigned long b);
void WriteEvent(int id, int a, unsigned long b, int c);
void WriteEvent(int id, const CPerfEventArg& a);
void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b);
void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b, const CPerfEventArg& c);
void WriteEvent(int id, const CPerfEventArg& a, const CPerfEventArg& b, const CPerfEventArg& c,
                const CPerfEventArg& d);
void WriteEvent(int id, const std::vector<const CPerfEventArg*>& args);
// Encodes the bytes the copies' payload pointers show at the time of the call.
void WriteEvent(int id, const std::list<CPerfEventArgBase>& args);

// The encoder behind the members taking argument objects; it does not ask the enable set.
void WriteEventArgs(int id, const std::vector<const CPerfEventArg*>& args);

// Appends the writer's buffered records to its file; nothing without a writer. Any thread, any time.
void Flush();

// The start-ups InitAgentPerfLog and InitWanSvcPerfLog read the agent options and are declared with
// the performance-log object, in perflog/perf_facade.h.

}  // namespace perf
