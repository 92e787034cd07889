/*
 * Adds context to a caught exception and throws it on. Every public helper is a fixed call of
 * rethrow_nested. Message forms pass as_trace false and trace forms pass true. Forms without a
 * trace argument pass an empty exc_trace_t, the _fmt forms format their text first through
 * format_keeping_errno, and none passes extra_trace. rethrow_nested either amends an exc_base_t in
 * place and rethrows it, or puts any other exception's text and code into a new runtime_exc_t and
 * throws that.
 */
#include "exc/rethrow.h"

#include <boost/system/system_error.hpp>

#include <cerrno>

#include "exc/exc_base.h"
#include "exc/format_keeping_errno.h"
#include "exc/runtime_exc.h"
#include "text/multibyte_text.h"

namespace exc {

// Entries land in a fixed order: message, then extra_trace, then the merged trace. Example:
// rethrow_with_trace("Opening config", e) on an exc_base_t adds one trace entry and merges an
// empty trace.
void rethrow_nested(bool as_trace, const std::string& message, const std::exception& caught,
                    const exc_trace_t& trace, const std::string& extra_trace) {
  // Saved before anything else, because add_message, add_trace, merge and the conversion may
  // change errno; both paths restore it just before throwing.
  const int saved_errno = errno;
  // Matches exc_base_t and every subclass, e.g. runtime_exc_t or COskelInternalError, so those
  // keep their own types.
  if (const auto* found = dynamic_cast<const exc_base_t*>(&caught)) {
    // The object being handled is never const itself; amending it lets the same object, with its own
    // type, carry on upward.
    auto& base = const_cast<exc_base_t&>(*found);
    if (as_trace) {
      base.add_trace(message);
    } else {
      base.add_message(message);
    }
    if (!extra_trace.empty()) base.add_trace(extra_trace);
    base.get_trace().merge(trace);
    errno = saved_errno;
    // Inside a handler a bare throw rethrows the handled object itself, keeping its dynamic type
    // and subclass fields. This relies on caught being that object, which is why the header
    // requires a call from inside the handler.
    if (std::current_exception()) throw;
    // With no exception being handled, the object's virtual throw_copy throws a copy instead. A
    // class without its own override, such as file_locked_exc_t, then goes up as a plain
    // exc_base_t.
    base.throw_copy();
  }

  const char* what = caught.what();
  // A null what() becomes an empty text.
  std::string text = what ? what : "";
  int code = 0;
  // Only a boost::system::system_error supplies a code, its error_code's value; every other
  // foreign exception keeps code 0. Example: a system_error whose code value is 13 yields
  // get_code() == 13.
  if (const auto* system_error = dynamic_cast<const boost::system::system_error*>(&caught)) {
    code = system_error->code().value();
    // Converted from the locale's multibyte encoding to UTF-8; text from other exceptions is used
    // unchanged.
    text = util::multibyte_to_utf8_nothrow(text);
  }
  // text is a std::string, so the plain message constructor is chosen, not the formatting
  // template, which needs a C string plus further arguments.
  runtime_exc_t converted(text);
  converted.set_code(code);
  if (as_trace) {
    converted.add_trace(message);
  } else {
    converted.add_message(message);
  }
  if (!extra_trace.empty()) converted.add_trace(extra_trace);
  converted.get_trace().merge(trace);
  errno = saved_errno;
  // Thrown by value, so handlers further up see a runtime_exc_t rather than the original foreign
  // type.
  throw converted;
}

// Appends message to the messages; the empty trace merges nothing.
void rethrow_with_message(const std::string& message, const std::exception& caught) {
  rethrow_nested(false, message, caught, exc_trace_t(), std::string());
}

// As above, then merges trace into the exception's record.
void rethrow_with_message(const std::string& message, const std::exception& caught,
                          const exc_trace_t& trace) {
  rethrow_nested(false, message, caught, trace, std::string());
}

// Adds message as a trace entry instead of a message.
void rethrow_with_trace(const std::string& message, const std::exception& caught) {
  rethrow_nested(true, message, caught, exc_trace_t(), std::string());
}

// Trace entry first, then the given trace merged after it.
void rethrow_with_trace(const std::string& message, const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(true, message, caught, trace, std::string());
}

// The text is formatted before rethrow_nested runs, so errno is kept twice: by
// format_keeping_errno here and by rethrow_nested afterwards.
void rethrow_with_message_fmt1(const std::string& format, const std::string& a1,
                               const std::exception& caught) {
  rethrow_nested(false, format_keeping_errno(format, a1), caught, exc_trace_t(), std::string());
}

void rethrow_with_message_fmt1(const std::string& format, const std::string& a1, const std::exception& caught,
                               const exc_trace_t& trace) {
  rethrow_nested(false, format_keeping_errno(format, a1), caught, trace, std::string());
}

// Two arguments; otherwise the same path as the one-argument form.
void rethrow_with_message_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::exception& caught) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2), caught, exc_trace_t(), std::string());
}

void rethrow_with_message_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2), caught, trace, std::string());
}

// Three arguments, same path.
void rethrow_with_message_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::exception& caught) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2, a3), caught, exc_trace_t(), std::string());
}

void rethrow_with_message_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::exception& caught,
                               const exc_trace_t& trace) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2, a3), caught, trace, std::string());
}

// Four arguments, the most any message form takes.
void rethrow_with_message_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::string& a4, const std::exception& caught) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2, a3, a4), caught, exc_trace_t(), std::string());
}

void rethrow_with_message_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::string& a4, const std::exception& caught,
                               const exc_trace_t& trace) {
  rethrow_nested(false, format_keeping_errno(format, a1, a2, a3, a4), caught, trace, std::string());
}

// Trace-entry counterpart of rethrow_with_message_fmt1; trace forms go up to seven arguments.
void rethrow_with_trace_fmt1(const std::string& format, const std::string& a1, const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1), caught, exc_trace_t(), std::string());
}

void rethrow_with_trace_fmt1(const std::string& format, const std::string& a1, const std::exception& caught,
                             const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1), caught, trace, std::string());
}

void rethrow_with_trace_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2), caught, exc_trace_t(), std::string());
}

// Two arguments, with the given trace merged after the formatted entry.
void rethrow_with_trace_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2), caught, trace, std::string());
}

void rethrow_with_trace_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3), caught, exc_trace_t(), std::string());
}

void rethrow_with_trace_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3), caught, trace, std::string());
}

void rethrow_with_trace_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4), caught, exc_trace_t(), std::string());
}

void rethrow_with_trace_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::exception& caught,
                             const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4), caught, trace, std::string());
}

// Five arguments; from here on only trace forms exist.
void rethrow_with_trace_fmt5(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5), caught, exc_trace_t(),
                 std::string());
}

void rethrow_with_trace_fmt5(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5), caught, trace, std::string());
}

// Six arguments, same path as the shorter trace forms.
void rethrow_with_trace_fmt6(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::string& a6, const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5, a6), caught, exc_trace_t(),
                 std::string());
}

void rethrow_with_trace_fmt6(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::string& a6, const std::exception& caught, const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5, a6), caught, trace, std::string());
}

void rethrow_with_trace_fmt7(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::string& a6, const std::string& a7, const std::exception& caught) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5, a6, a7), caught, exc_trace_t(),
                 std::string());
}

// Seven arguments, the widest form, with the given trace merged after the formatted entry.
void rethrow_with_trace_fmt7(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5,
                             const std::string& a6, const std::string& a7, const std::exception& caught,
                             const exc_trace_t& trace) {
  rethrow_nested(true, format_keeping_errno(format, a1, a2, a3, a4, a5, a6, a7), caught, trace,
                 std::string());
}

}  // namespace exc
