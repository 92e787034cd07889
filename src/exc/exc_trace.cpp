#include "exc/exc_trace.h"

#include <algorithm>

#include "text/format_text.h"

namespace exc {

void exc_trace_t::set_property(const std::string& key, const std::string& value) {
  properties_.emplace(key, value);
}

void exc_trace_t::add_event(int id) { events_.push_back({id, std::string()}); }

void exc_trace_t::add_event(int id, const std::string& text) { events_.push_back({id, text}); }

void exc_trace_t::merge(const exc_trace_t& other) {
  if (&other == this) {
    const exc_trace_t copy = other;
    merge(copy);
    return;
  }
  for (const auto& property : other.properties_) set_property(property.first, property.second);
  events_.insert(events_.end(), other.events_.begin(), other.events_.end());
}

bool exc_trace_t::has_event(int id) const {
  return std::any_of(events_.begin(), events_.end(),
                     [id](const exc_trace_event_t& event) { return event.id == id; });
}

const exc_trace_t::events_t& exc_trace_t::get_events() const { return events_; }

const exc_trace_t::properties_t& exc_trace_t::get_properties() const { return properties_; }

std::string exc_trace_t::to_text() const {
  std::string text;
  for (const auto& property : properties_) {
    text += util::format_text("--tr:property:%1:%2", property.first, property.second);
  }
  for (const auto& event : events_) {
    text += util::format_text("--tr:event:%1:%2\n", std::to_string(event.id), event.text);
  }
  return text;
}

}  // namespace exc
