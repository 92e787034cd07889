// The payload layout of serialised exceptions: int32 counts and values and length-prefixed strings,
// all in the writing host's byte order, never converted, as peers already exchange them.
//
//   entry count, entries (text, trace flag), property count, properties (key, value),
//   event count, events (id, text)[, code for runtime_exc_t]

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "exc/exc_base.h"
#include "exc/exc_trace.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"

namespace exc {

namespace {
constexpr int kFirstEventId = 1;
constexpr int kLastEventId = 7;
}  // namespace

void exc_trace_t::serialize(cnt::CBufWriter& writer) const {
  writer.WriteInt32(static_cast<int32_t>(m_properties.size()));
  for (const auto& property : m_properties) {
    writer.WriteString(property.first);
    writer.WriteString(property.second);
  }
  writer.WriteInt32(static_cast<int32_t>(m_events.size()));
  for (const auto& event : m_events) {
    writer.WriteInt32(event.id);
    writer.WriteString(event.text);
  }
}

void exc_trace_t::deserialize(cnt::CBufReader& reader) {
  // Counts come from a peer: nothing is reserved for them, so a forged count fails in the reader
  // once the bytes run out.
  exc_trace_t record;
  const int32_t property_count = reader.ReadInt32();
  for (int32_t i = 0; i < property_count; ++i) {
    const std::string key = reader.ReadString();
    const std::string value = reader.ReadString();
    record.set_property(key, value);
  }
  const int32_t event_count = reader.ReadInt32();
  for (int32_t i = 0; i < event_count; ++i) {
    const int32_t id = reader.ReadInt32();
    std::string text = reader.ReadString();
    if (id >= kFirstEventId && id <= kLastEventId) {
      record.add_event(id, text);
    } else {
      logging::default_section().warning(
          util::format_message("Unexpected trace event: [%1]. Info: %2.", std::to_string(id), text));
    }
  }
  *this = std::move(record);
}

void exc_base_t::serialize(cnt::CBufWriter& writer) const {
  writer.WriteInt32(static_cast<int32_t>(m_entries.size()));
  for (const auto& entry : m_entries) {
    writer.WriteString(entry.text);
    writer.WriteBool(entry.trace);
  }
  m_trace.serialize(writer);
}

void exc_base_t::deserialize(cnt::CBufReader& reader) {
  m_entries.clear();
  const int32_t entry_count = reader.ReadInt32();
  for (int32_t i = 0; i < entry_count; ++i) {
    exc_entry_t entry;
    entry.text = reader.ReadString();
    entry.trace = reader.ReadBool();
    m_entries.push_back(std::move(entry));
  }
  m_trace.deserialize(reader);
  render_text();
}

void runtime_exc_t::serialize(cnt::CBufWriter& writer) const {
  exc_base_t::serialize(writer);
  writer.WriteInt32(m_code);
}

void runtime_exc_t::deserialize(cnt::CBufReader& reader) {
  exc_base_t::deserialize(reader);
  m_code = reader.ReadInt32();
}

}  // namespace exc
