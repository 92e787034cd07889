#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "logging/log_section.h"

namespace logging {

// A thread's stack of current functions as a trace sees it. The thread-state monitor
// (monitoring::CThreadState) implements it; the monitor sits above the log, so it fills the hook
// below when its registry is made. Until then no thread has a record, and traces register nowhere.
class i_thread_trace_stack_t {
 public:
  virtual ~i_thread_trace_stack_t() = default;
  virtual void PushFunction(const std::string& name) = 0;
  // Removes the innermost entry.
  virtual void PopFunction() = 0;
};

// Gives the calling thread's stack, empty for a thread the monitor does not know.
using thread_trace_stack_source_t = boost::shared_ptr<i_thread_trace_stack_t> (*)();
void set_thread_trace_stack_source(thread_trace_stack_source_t source);

// One step of work in the log. Ending is idempotent: only the first ending has an effect, and a
// trace destroyed without having been ended (an exception left its scope) ends as failed. Traces
// belong to the thread that built them and end in the reverse order of their creation.
class i_trace_t {
 public:
  virtual ~i_trace_t() = default;
  virtual void finish() = 0;
  virtual void succeeded() = 0;
  virtual void failed() = 0;
};

// Writes its text as a message line, indents the thread's lines by one level while it runs, and ends
// with "<text> ok." (message) or "<text> Failed." (info) at the depth it started at. While it is open,
// the text is on the thread's stack of current functions in the thread-state monitor.
class trace_t : public i_trace_t {
 public:
  trace_t(ILogSection& section, const std::string& text);
  // A quiet trace writes no line but still indents and registers.
  trace_t(bool quiet, ILogSection& section, const std::string& text);
  ~trace_t() override;
  trace_t(const trace_t&) = delete;
  trace_t& operator=(const trace_t&) = delete;

  // Ends without a line.
  void finish() override;
  void succeeded() override;
  // Ends with `message` as its line instead of "<text> ok.".
  void succeeded(const std::string& message);
  void failed() override;

 private:
  bool end();

  bool m_quiet;
  bool m_done;
  ILogSection& m_section;
  std::string m_text;
  boost::shared_ptr<i_thread_trace_stack_t> m_thread_state;
};

// Writes only on failure ("<text> Failed.", info, at the thread's depth) and does not indent.
class trace_fail_t : public i_trace_t {
 public:
  trace_fail_t(ILogSection& section, std::string&& text);
  ~trace_fail_t() override;
  trace_fail_t(const trace_fail_t&) = delete;
  trace_fail_t& operator=(const trace_fail_t&) = delete;

  void finish() override;
  void succeeded() override;
  // Marks it done and writes the message as a message line.
  void succeeded(const std::string& message);
  void failed() override;

 private:
  bool m_done;
  ILogSection& m_section;
  std::string m_text;
  boost::shared_ptr<i_thread_trace_stack_t> m_thread_state;
};

// A trace_fail_t when `fail_only`, else a trace_t that writes its lines.
boost::shared_ptr<i_trace_t> make_trace(bool fail_only, ILogSection& section, const std::string& text);

// One more level of indentation for the calling thread while it lives; writes nothing.
class scoped_indent_t {
 public:
  scoped_indent_t();
  explicit scoped_indent_t(const boost::shared_ptr<log_t>& log);
  ~scoped_indent_t();
  scoped_indent_t(const scoped_indent_t&) = delete;
  scoped_indent_t& operator=(const scoped_indent_t&) = delete;

 private:
  boost::shared_ptr<log_t> m_log;
};

}  // namespace logging
