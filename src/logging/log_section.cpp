/*
 * Builds named log sections. Each call picks a level and a depth, and write hands the text, with
 * the section's line format, to the log that formats and stores it. Copies share both the log and
 * the line format, so set_prefix on one section renames the lines of every copy. The exception
 * helpers join the exception's text to the caller's with a newline, which the line format shows as
 * a continuation line.
 */
#include "logging/log_section.h"

#include "base/cancel_state_scope.h"
#include "base/process_clock.h"
#include "exc/exc_base.h"
#include "logging/line_format.h"

namespace logging {

namespace {

const char kNoExceptionMessage[] = "Exception message is not available.";

}  // namespace

log_section_t::log_section_t() : log_section_t(std::string()) {}

log_section_t::log_section_t(const std::string& name) : log_section_t(name, log_t::instance()) {}

log_section_t::log_section_t(const std::string& name, const boost::shared_ptr<log_t>& log)
    : m_line_format(new format::line_format_t(name)), m_log(log), m_disabled(false) {}

// The copy starts enabled whatever the state of `other`, and it shares `other`'s line format
// instead of building a new one.
log_section_t::log_section_t(const log_section_t& other)
    : ILogSection(), m_line_format(other.m_line_format), m_log(other.m_log), m_disabled(false) {}

log_section_t::~log_section_t() {
  // This only drops the section's own hold on the log and the format; each ends when its last
  // holder lets go.
  m_disabled = true;
  m_log.reset();
  m_line_format.reset();
}

void log_section_t::write(int32_t level, int32_t depth, const std::string& text) {
  // A log call is never a cancellation point, although a file receiver's write is one: a thread
  // cancelled there would leave its record half written, and, when the call came from a destructor
  // (a trace ending, a registration closing), the unwinding would leave a noexcept function and end
  // the process. A request that arrives meanwhile is acted on at the thread's next cancellation point.
  const util::cancel_state_scope_t no_cancellation(PTHREAD_CANCEL_DISABLE);
  // A section without a log writes nothing, and the call still returns normally.
  if (m_log) {
    m_log->write(level, depth, m_line_format, text);
  }
}

// The depth is the calling thread's current count from the log's counter, so info lines indent
// with the thread's trace depth.
void log_section_t::info(const std::string& text) { info_at(get_thread_depth(depth_counter()), text); }

void log_section_t::info_at(int32_t depth, const std::string& text) { write(log_t::level_info, depth, text); }

void log_section_t::message(const std::string& text) { message_at(get_thread_depth(depth_counter()), text); }

void log_section_t::message_at(int32_t depth, const std::string& text) {
  write(log_t::level_message, depth, text);
}

int32_t log_section_t::depth(const void* argument) {
  return depth_hook(get_thread_depth(depth_counter()), argument);
}

// The depth passes through unchanged and the argument is not read.
int32_t log_section_t::depth_hook(int32_t depth, const void* /*argument*/) { return depth; }

void log_section_t::warning(const std::string& text) { write(log_t::level_warning, 0, text); }

void log_section_t::warning_exception(const std::exception& e) {
  const char* what = e.what();
  if (what == nullptr) {
    error(kNoExceptionMessage);
    return;
  }
  warning(what);
}

void log_section_t::warning_with_exception(const std::string& text, const std::exception& e) {
  const char* what = e.what();
  // With a non-null what(), the exception text becomes a second line, which carries the
  // continuation tag ">>  |".
  warning(what == nullptr ? text : text + "\n" + what);
}

void log_section_t::error(const std::string& text) { write(log_t::level_error, 0, text); }

void log_section_t::error_with_exception(const std::string& text, const std::exception& e) {
  const char* what = e.what();
  // The record has up to three lines: the caller's text, the exception's text, and the thread
  // line.
  error((what == nullptr ? text : text + "\n" + what) + thread_line(e));
}

void log_section_t::error_exception(const std::exception& e) {
  const char* what = e.what();
  error((what == nullptr ? std::string(kNoExceptionMessage) : std::string(what)) + thread_line(e));
}

std::string log_section_t::thread_line(const std::exception& e) {
  const uint32_t thread_id = exc::get_exception_thread_id(e);
  // An id of 0 means the exception carries no thread, and it is shown as "n/a".
  const std::string id_text = thread_id != 0 ? util::thread_id_to_string(thread_id) : std::string("n/a");
  return exc::format_keeping_errno("\nAn exception was thrown from thread [%1].", id_text);
}

bool log_section_t::is_masking() const { return m_log && m_log->is_masking(); }

std::string log_section_t::mask(const std::string& text) const { return is_masking() ? "****" : text; }

// True for a section without a log as well as for one whose destructor has begun.
bool log_section_t::is_disabled() const { return m_disabled || !m_log; }

thread_depth_t& log_section_t::depth_counter() { return m_log->depth_counter(); }

const boost::shared_ptr<log_t>& log_section_t::get_log() const { return m_log; }

void log_section_t::set_prefix(const std::string& name) { m_line_format->set_prefix(name); }

void log_section_t::info_top(const std::string& text) { info_at(0, text); }

}  // namespace logging
