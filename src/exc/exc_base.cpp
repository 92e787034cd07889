#include "exc/exc_base.h"

#include <boost/make_shared.hpp>

#include "base/call_stack.h"
#include "base/process_clock.h"
#include "exc/exc_text.h"
#include "logging/log_filter.h"

namespace exc {

exc_base_t::exc_base_t() : thread_id_(util::get_current_thread_id()) {}

exc_base_t::exc_base_t(const std::string& message) : thread_id_(util::get_current_thread_id()) {
  add_message(message);
}

exc_base_t::exc_base_t(const exc_base_t& other) = default;

exc_base_t& exc_base_t::operator=(const exc_base_t& other) = default;

exc_base_t::exc_base_t(cnt::CBufReader& reader) : exc_base_t() { deserialize(reader); }

exc_base_t::~exc_base_t() = default;

const char* exc_base_t::what() const noexcept { return what_text_.c_str(); }

boost::shared_ptr<exc_base_t> exc_base_t::clone() const { return boost::make_shared<exc_base_t>(*this); }

void exc_base_t::throw_copy() const { throw exc_base_t(*this); }

void exc_base_t::filter_entries(logging::log_filter_t& filter) {
  for (auto& entry : entries_) entry.text = filter.apply(entry.text);
  render_text();
}

void exc_base_t::add_message(const std::string& text) {
  entries_.push_back({text, false});
  render_text();
}

void exc_base_t::add_trace(const std::string& text) {
  entries_.push_back({text, true});
  render_text();
}

void exc_base_t::add_trace(const char* text) { add_trace(std::string(text ? text : "")); }

void exc_base_t::add_stack_trace() {
  try {
    add_trace("Stack:");
    for (const auto& frame : posix::get_call_stack()) add_trace(frame);
  } catch (const std::exception&) {
    // A stack that cannot be captured must not replace the failure being reported.
  }
}

std::string exc_base_t::get_first_message() const {
  return entries_.empty() ? std::string() : entries_[0].text;
}

const std::vector<exc_entry_t>& exc_base_t::get_entries() const { return entries_; }

exc_trace_t& exc_base_t::get_trace() { return trace_; }

const exc_trace_t& exc_base_t::get_trace() const { return trace_; }

const std::string& exc_base_t::get_plain_text() const { return plain_text_; }

uint32_t exc_base_t::get_thread_id() const { return thread_id_; }

exc_base_t& exc_base_t::add_event(int id) {
  trace_.add_event(id);
  return *this;
}

exc_base_t& exc_base_t::add_event(int id, const std::string& text) {
  trace_.add_event(id, text);
  return *this;
}

void exc_base_t::render_text() {
  what_text_.clear();
  plain_text_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i != 0) {
      what_text_ += '\n';
      plain_text_ += '\n';
    }
    if (entries_[i].trace) what_text_ += "--tr:";
    what_text_ += entries_[i].text;
    plain_text_ += entries_[i].text;
  }
}

uint32_t get_exception_thread_id(const std::exception& e) {
  const auto* base = dynamic_cast<const exc_base_t*>(&e);
  return base ? base->get_thread_id() : 0;
}

bool has_trace_event(int id, const std::exception& e) {
  return to_exc_base_ptr(e)->get_trace().has_event(id);
}

}  // namespace exc
