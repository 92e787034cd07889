#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exc/exc_trace.h"

namespace cnt {
class CBufReader;
class CBufWriter;
}  // namespace cnt

namespace logging {
class log_filter_t;
}  // namespace logging

namespace exc {

struct exc_entry_t {
  std::string text;
  bool trace = false;
};

// The root of the library's exceptions. Its text is a list of entries: the first message, then the
// context each level adds on the way up (see rethrow.h). Trace entries appear in what() behind the
// prefix "--tr:" so that readers can show the message without them. Besides the entries it carries a
// trace record and the id of the thread that constructed it; a copy keeps its source's id.
class exc_base_t : public std::exception {
 public:
  exc_base_t();
  explicit exc_base_t(const std::string& message);
  exc_base_t(const exc_base_t& other);
  exc_base_t& operator=(const exc_base_t& other);
  // Rebuilds from a payload; the thread id is the reading thread's.
  explicit exc_base_t(cnt::CBufReader& reader);
  ~exc_base_t() override;

  // The entries joined by "\n", trace entries prefixed with "--tr:".
  const char* what() const noexcept override;
  // A heap copy; each class decides which type its copy has.
  virtual boost::shared_ptr<exc_base_t> clone() const;
  [[noreturn]] virtual void throw_copy() const;
  // Replaces the entries and the trace record. A read that fails part-way leaves the entries read so
  // far, the old trace record and the old texts.
  virtual void deserialize(cnt::CBufReader& reader);
  virtual void serialize(cnt::CBufWriter& writer) const;
  // Runs every entry's text through the filter, in entry order, keeping the trace flags.
  virtual void filter_entries(logging::log_filter_t& filter);

  void add_message(const std::string& text);
  // Only the first line of a text with line feeds gets the "--tr:" prefix.
  void add_trace(const std::string& text);
  void add_trace(const char* text);
  // The trace entry "Stack:" followed by one trace entry per frame of the calling thread's stack.
  void add_stack_trace();

  // The first entry's text whatever its flag; "" without entries.
  std::string get_first_message() const;
  const std::vector<exc_entry_t>& get_entries() const;
  exc_trace_t& get_trace();
  const exc_trace_t& get_trace() const;
  // The entries joined by "\n" without any prefix.
  const std::string& get_plain_text() const;
  uint32_t get_thread_id() const;

  exc_base_t& add_event(int id);
  exc_base_t& add_event(int id, const std::string& text);

 protected:
  void render_text();

 private:
  std::vector<exc_entry_t> m_entries;
  std::string m_what_text;
  std::string m_plain_text;
  exc_trace_t m_trace;
  uint32_t m_thread_id;
};

// The constructing thread's id of an exc_base_t, 0 for any other exception.
uint32_t get_exception_thread_id(const std::exception& e);

// Whether the exception's trace record holds an event with this id; never for other families.
bool has_trace_event(int id, const std::exception& e);

}  // namespace exc
