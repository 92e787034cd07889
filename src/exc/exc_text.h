#pragma once

#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>

#include "exc/exc_base.h"

// Texts derived from an exception. A trace line is a line starting with "--tr:" in any letter case.
namespace exc {

struct message_and_trace_t {
  message_and_trace_t() = default;
  // The split of the exception's full text (nested exceptions included).
  explicit message_and_trace_t(const std::exception& e);

  std::string message;      // the message lines, joined by "\n"
  std::string trace_lines;  // the trace lines with their prefix, joined by "\n"
};

// An exc_base_t's clone; any other exception becomes a runtime_exc_t holding its what() text.
boost::shared_ptr<exc_base_t> to_exc_base_ptr(const std::exception& e);

// Appends what() and, through std::nested_exception, the what() of each nested exception, one per
// line.
void append_nested_what(const std::exception& e, std::string& out);
std::string get_full_what(const std::exception& e);

// Empty lines vanish. If the split fails, the message is the whole text.
message_and_trace_t split_message_and_trace(const std::string& text);

// The message without trace lines for an exc_base_t; what() unchanged for any other exception,
// whose text marks no trace.
std::string get_message_without_trace(const std::exception& e);
// With without_trace the message part of any exception's full text, else what().
std::string get_message(const std::exception& e, bool without_trace);
// what(), then "\n" and the trace record's text when an exc_base_t has one.
std::string get_what_with_trace(const std::exception& e);
// The message lines of what() trimmed and joined as sentences: a line gets "." unless it has one,
// and lines are separated by two blanks after an added "." and by one after the line's own.
std::string get_single_line_message(const std::exception& e);

}  // namespace exc
