#pragma once

#include <map>
#include <string>
#include <vector>

namespace cnt {
class CBufReader;
class CBufWriter;
}  // namespace cnt

namespace exc {

// Valid ids are 1 to 7. The system itself only produces 4, which a stop event adds to the exception
// it hands to its registrations; the others arrive inside exceptions rebuilt from peers.
struct exc_trace_event_t {
  int id = 0;
  std::string text;
};

// The structured trace record every exception carries beside its text entries.
class exc_trace_t {
 public:
  using properties_t = std::map<std::string, std::string>;
  using events_t = std::vector<exc_trace_event_t>;

  exc_trace_t() = default;

  // The first value set for a key wins.
  void set_property(const std::string& key, const std::string& value);
  // Neither form checks the id.
  void add_event(int id);
  void add_event(int id, const std::string& text);
  // Every property of other through set_property (existing keys keep their values), then every event
  // of other appended, duplicates included.
  void merge(const exc_trace_t& other);

  bool has_event(int id) const;
  const events_t& get_events() const;
  const properties_t& get_properties() const;

  // "--tr:property:<key>:<value>" per property with no line end, then "--tr:event:<id>:<text>\n" per
  // event, so properties run together on one line while every event ends its own.
  std::string to_text() const;

  void serialize(cnt::CBufWriter& writer) const;
  // Replaces the record whole, and only once all of it was read: a failed read keeps the old one.
  // Event ids outside 1 to 7 are dropped.
  void deserialize(cnt::CBufReader& reader);

 private:
  properties_t m_properties;
  events_t m_events;
};

}  // namespace exc
