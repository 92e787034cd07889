/*
 * Holds an exception's text as a list of entries and keeps two rendered strings, one for what()
 * and one without trace prefixes. render_text rebuilds both after every change to the entries. The
 * trace record and the thread id sit beside the entries and enter neither string.
 */
#include "exc/exc_base.h"

#include <boost/make_shared.hpp>

#include "base/call_stack.h"
#include "base/process_clock.h"
#include "exc/exc_text.h"
#include "logging/log_filter.h"

namespace exc {

exc_base_t::exc_base_t() : m_thread_id(util::get_current_thread_id()) {}

exc_base_t::exc_base_t(const std::string& message) : m_thread_id(util::get_current_thread_id()) {
  add_message(message);
}

exc_base_t::exc_base_t(const exc_base_t& other) = default;

exc_base_t& exc_base_t::operator=(const exc_base_t& other) = default;

// Delegating to the default constructor records the reading thread's id before deserialize
// replaces the entries and the trace record.
exc_base_t::exc_base_t(cnt::CBufReader& reader) : exc_base_t() { deserialize(reader); }

exc_base_t::~exc_base_t() = default;

// The pointer refers to m_what_text, which the next add_message, add_trace, filter_entries or
// deserialize rebuilds, so it is valid only until then.
const char* exc_base_t::what() const noexcept { return m_what_text.c_str(); }

boost::shared_ptr<exc_base_t> exc_base_t::clone() const { return boost::make_shared<exc_base_t>(*this); }

void exc_base_t::throw_copy() const { throw exc_base_t(*this); }

void exc_base_t::filter_entries(logging::log_filter_t& filter) {
  for (auto& entry : m_entries) entry.text = filter.apply(entry.text);
  render_text();
}

void exc_base_t::add_message(const std::string& text) {
  m_entries.push_back({text, false});
  render_text();
}

void exc_base_t::add_trace(const std::string& text) {
  m_entries.push_back({text, true});
  render_text();
}

// A null pointer becomes an empty trace entry.
void exc_base_t::add_trace(const char* text) { add_trace(std::string(text ? text : "")); }

void exc_base_t::add_stack_trace() {
  // If the stack capture throws after "Stack:" was added, that entry and the frames added so far
  // stay.
  try {
    add_trace("Stack:");
    for (const auto& frame : posix::get_call_stack()) add_trace(frame);
  } catch (const std::exception&) {
    // A stack that cannot be captured must not replace the failure being reported.
  }
}

std::string exc_base_t::get_first_message() const {
  return m_entries.empty() ? std::string() : m_entries[0].text;
}

const std::vector<exc_entry_t>& exc_base_t::get_entries() const { return m_entries; }

exc_trace_t& exc_base_t::get_trace() { return m_trace; }

const exc_trace_t& exc_base_t::get_trace() const { return m_trace; }

const std::string& exc_base_t::get_plain_text() const { return m_plain_text; }

uint32_t exc_base_t::get_thread_id() const { return m_thread_id; }

exc_base_t& exc_base_t::add_event(int id) {
  m_trace.add_event(id);
  return *this;
}

exc_base_t& exc_base_t::add_event(int id, const std::string& text) {
  m_trace.add_event(id, text);
  return *this;
}

// For the entries ("open failed", message) and ("in Load", trace), what() becomes "open
// failed\n--tr:in Load" and the plain text "open failed\nin Load".
void exc_base_t::render_text() {
  m_what_text.clear();
  m_plain_text.clear();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (i != 0) {
      m_what_text += '\n';
      m_plain_text += '\n';
    }
    if (m_entries[i].trace) m_what_text += "--tr:";
    m_what_text += m_entries[i].text;
    m_plain_text += m_entries[i].text;
  }
}

uint32_t get_exception_thread_id(const std::exception& e) {
  const auto* base = dynamic_cast<const exc_base_t*>(&e);
  return base ? base->get_thread_id() : 0;
}

bool has_trace_event(int id, const std::exception& e) {
  // The check runs on a clone, so each call copies the exception.
  return to_exc_base_ptr(e)->get_trace().has_event(id);
}

}  // namespace exc
