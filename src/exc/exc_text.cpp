/*
 * Derives display texts from any std::exception, reading what() and, for this library's
 * exceptions, their trace record. Lines starting with "--tr:" in any letter case are trace lines.
 * split_message_and_trace separates them from the message lines, and get_single_line_message drops
 * them while joining the other lines into sentences.
 */
#include "exc/exc_text.h"

#include <boost/make_shared.hpp>

#include <vector>

#include "exc/runtime_exc.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace exc {

namespace {

bool is_trace_line(const std::string& line) { return util::istarts_with(line, "--tr:"); }

void append_line(std::string& target, const std::string& line) {
  if (!target.empty()) target += '\n';
  target += line;
}

}  // namespace

message_and_trace_t::message_and_trace_t(const std::exception& e)
    : message_and_trace_t(split_message_and_trace(get_full_what(e))) {}

boost::shared_ptr<exc_base_t> to_exc_base_ptr(const std::exception& e) {
  if (const auto* base = dynamic_cast<const exc_base_t*>(&e)) return base->clone();
  const char* what = e.what();
  return boost::make_shared<runtime_exc_t>(std::string(what ? what : ""));
}

void append_nested_what(const std::exception& e, std::string& out) {
  const char* what = e.what();
  if (what) out += what;
  const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
  if (!nested || !nested->nested_ptr()) return;
  try {
    // Rethrowing is the only way to reach the nested object's type. Each level found adds a line
    // feed and recurses, so the texts run from the outermost exception inward.
    std::rethrow_exception(nested->nested_ptr());
  } catch (const std::exception& inner) {
    out += '\n';
    append_nested_what(inner, out);
  } catch (...) {
    // A nested object that is no std::exception has no text to add.
  }
}

std::string get_full_what(const std::exception& e) {
  std::string out;
  append_nested_what(e, out);
  return out;
}

message_and_trace_t split_message_and_trace(const std::string& text) {
  message_and_trace_t result;
  try {
    std::vector<std::string> lines;
    util::split(text, "\n", lines, false);
    for (const auto& line : lines)
      append_line(is_trace_line(line) ? result.trace_lines : result.message, line);
  } catch (const std::exception&) {
    result.message = text;
  }
  return result;
}

std::string get_message_without_trace(const std::exception& e) {
  if (dynamic_cast<const exc_base_t*>(&e)) return split_message_and_trace(get_full_what(e)).message;
  const char* what = e.what();
  return what ? what : "";
}

std::string get_message(const std::exception& e, bool without_trace) {
  if (without_trace) return split_message_and_trace(get_full_what(e)).message;
  const char* what = e.what();
  return what ? what : "";
}

std::string get_what_with_trace(const std::exception& e) {
  const char* what = e.what();
  std::string text = what ? what : "";
  if (const auto* base = dynamic_cast<const exc_base_t*>(&e)) {
    const std::string trace = base->get_trace().to_text();
    if (!trace.empty()) text += "\n" + trace;
  }
  return text;
}

std::string get_single_line_message(const std::exception& e) {
  const char* what = e.what();
  if (!what) return "";
  const std::string text = what;
  try {
    std::vector<std::string> pieces;
    util::split(text, "\n\r", pieces, false);
    std::string result;
    for (const auto& piece : pieces) {
      const std::string line = util::trim(piece, " \t\n\r");
      // The trace test runs on the trimmed line, so an indented "--tr:" line is dropped too.
      if (line.empty() || is_trace_line(line)) continue;
      result += line;
      // For the lines "Open failed" and "Disk full." this builds "Open failed.  Disk full. ",
      // which the final trim turns into "Open failed.  Disk full.".
      if (!util::iends_with(result, ".")) result += ". ";
      result += ' ';
    }
    return util::trim(result, " \t");
  } catch (const std::exception&) {
    // If the split fails, the untrimmed what() text is returned, trace lines included.
    return text;
  }
}

}  // namespace exc
