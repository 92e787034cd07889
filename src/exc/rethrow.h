/*
 * Declares the context-adding rethrow helpers. rethrow_nested carries all the behaviour. Every
 * other function fixes its as_trace flag, passes no extra trace, and merges either a given
 * exc_trace_t or an empty one. Message forms take up to four format arguments and trace forms up
 * to seven, all as std::string, with the caught exception after them and the optional trace last.
 */
#pragma once

#include <exception>
#include <string>

#include "exc/exc_trace.h"

// Adding context to a failure on its way up:
//
//   try { ... } catch (const std::exception& e) {
//     exc::rethrow_with_trace_fmt1("Failed to open [%1].", path, e);
//   }
//
// An exc::exc_base_t is amended in place and the same object propagates with its own type; any other
// exception becomes an exc::runtime_exc_t whose first entry is its what() text. Call these only from
// inside the handler that caught the exception. None of them changes errno.
namespace exc {

// Adds message (a trace entry when as_trace is set), then extra_trace as a trace entry when it is not
// empty, merges trace into the exception's record and throws. A boost::system::system_error gives
// its error code's value as the code and its text is taken from the locale's encoding to UTF-8.
[[noreturn]] void rethrow_nested(bool as_trace, const std::string& message, const std::exception& caught,
                                 const exc_trace_t& trace, const std::string& extra_trace);

// message goes into the exception's messages through add_message; no trace is merged.
[[noreturn]] void rethrow_with_message(const std::string& message, const std::exception& caught);
// Same, then trace is merged into the exception's record after the message.
[[noreturn]] void rethrow_with_message(const std::string& message, const std::exception& caught,
                                       const exc_trace_t& trace);
// message goes in through add_trace instead, as one more trace entry.
[[noreturn]] void rethrow_with_trace(const std::string& message, const std::exception& caught);
// Same, then trace is merged after that entry.
[[noreturn]] void rethrow_with_trace(const std::string& message, const std::exception& caught,
                                     const exc_trace_t& trace);

// The _fmt forms add util::format_message of the format and their arguments.
[[noreturn]] void rethrow_with_message_fmt1(const std::string& format, const std::string& a1,
                                            const std::exception& caught);
// Every format argument is a std::string, so a number must be turned into text by the caller; a
// string literal converts on its own.
[[noreturn]] void rethrow_with_message_fmt1(const std::string& format, const std::string& a1,
                                            const std::exception& caught, const exc_trace_t& trace);
// Two arguments; the caught exception always follows the last string argument.
[[noreturn]] void rethrow_with_message_fmt2(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::exception& caught);
// Two arguments, and the trace to merge comes after the caught exception.
[[noreturn]] void rethrow_with_message_fmt2(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::exception& caught,
                                            const exc_trace_t& trace);
// Three arguments, formatted before the caught exception is touched.
[[noreturn]] void rethrow_with_message_fmt3(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::string& a3,
                                            const std::exception& caught);
// Three arguments plus a trace merged after the message.
[[noreturn]] void rethrow_with_message_fmt3(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::string& a3,
                                            const std::exception& caught, const exc_trace_t& trace);
// Four arguments, the widest message form; more need a trace form or formatting by the caller.
[[noreturn]] void rethrow_with_message_fmt4(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::string& a3,
                                            const std::string& a4, const std::exception& caught);
// Four arguments with a trace; the trace is merged after the added message.
[[noreturn]] void rethrow_with_message_fmt4(const std::string& format, const std::string& a1,
                                            const std::string& a2, const std::string& a3,
                                            const std::string& a4, const std::exception& caught,
                                            const exc_trace_t& trace);
// The formatted text becomes a trace entry rather than a message.
[[noreturn]] void rethrow_with_trace_fmt1(const std::string& format, const std::string& a1,
                                          const std::exception& caught);
// Same, with trace merged after the new entry.
[[noreturn]] void rethrow_with_trace_fmt1(const std::string& format, const std::string& a1,
                                          const std::exception& caught, const exc_trace_t& trace);
// Two arguments, added as a trace entry.
[[noreturn]] void rethrow_with_trace_fmt2(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::exception& caught);
// Two arguments plus a trace to merge.
[[noreturn]] void rethrow_with_trace_fmt2(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::exception& caught,
                                          const exc_trace_t& trace);
// Three arguments, added as a trace entry.
[[noreturn]] void rethrow_with_trace_fmt3(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3,
                                          const std::exception& caught);
// Three arguments plus a trace to merge.
[[noreturn]] void rethrow_with_trace_fmt3(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3,
                                          const std::exception& caught, const exc_trace_t& trace);
// Four arguments, the point where the message forms stop.
[[noreturn]] void rethrow_with_trace_fmt4(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::exception& caught);
// Four arguments plus a trace to merge.
[[noreturn]] void rethrow_with_trace_fmt4(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::exception& caught, const exc_trace_t& trace);
// Five arguments; only trace forms take this many.
[[noreturn]] void rethrow_with_trace_fmt5(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::exception& caught);
// Five arguments plus a trace to merge.
[[noreturn]] void rethrow_with_trace_fmt5(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::exception& caught,
                                          const exc_trace_t& trace);
// Six arguments, added as a trace entry.
[[noreturn]] void rethrow_with_trace_fmt6(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::string& a6,
                                          const std::exception& caught);
// Six arguments plus a trace to merge.
[[noreturn]] void rethrow_with_trace_fmt6(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::string& a6,
                                          const std::exception& caught, const exc_trace_t& trace);
// Seven arguments, the widest form.
[[noreturn]] void rethrow_with_trace_fmt7(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::string& a6, const std::string& a7,
                                          const std::exception& caught);
// Seven arguments with a trace; the trace stays the last parameter as in every form.
[[noreturn]] void rethrow_with_trace_fmt7(const std::string& format, const std::string& a1,
                                          const std::string& a2, const std::string& a3, const std::string& a4,
                                          const std::string& a5, const std::string& a6, const std::string& a7,
                                          const std::exception& caught, const exc_trace_t& trace);

}  // namespace exc
