/*
 * Keeps an exception's structured trace: a property map sorted by key and an event list in the
 * order the events were added.
 */
#include "exc/exc_trace.h"

#include <algorithm>

#include "text/format_text.h"

namespace exc {

void exc_trace_t::set_property(const std::string& key, const std::string& value) {
  // emplace leaves an existing key untouched, which is what makes the first value win.
  m_properties.emplace(key, value);
}

void exc_trace_t::add_event(int id) { m_events.push_back({id, std::string()}); }

void exc_trace_t::add_event(int id, const std::string& text) { m_events.push_back({id, text}); }

void exc_trace_t::merge(const exc_trace_t& other) {
  // A record merged with itself works on a copy, so the vector never inserts its own range into
  // itself; events [4] then become [4, 4], and the properties stay the same.
  if (&other == this) {
    const exc_trace_t copy = other;
    merge(copy);
    return;
  }
  for (const auto& property : other.m_properties) set_property(property.first, property.second);
  m_events.insert(m_events.end(), other.m_events.begin(), other.m_events.end());
}

bool exc_trace_t::has_event(int id) const {
  return std::any_of(m_events.begin(), m_events.end(),
                     [id](const exc_trace_event_t& event) { return event.id == id; });
}

const exc_trace_t::events_t& exc_trace_t::get_events() const { return m_events; }

const exc_trace_t::properties_t& exc_trace_t::get_properties() const { return m_properties; }

std::string exc_trace_t::to_text() const {
  std::string text;
  for (const auto& property : m_properties) {
    text += util::format_text("--tr:property:%1:%2", property.first, property.second);
  }
  for (const auto& event : m_events) {
    text += util::format_text("--tr:event:%1:%2\n", std::to_string(event.id), event.text);
  }
  return text;
}

}  // namespace exc
