#include "logging/trace.h"

#include <boost/make_shared.hpp>

#include <exception>
#include <utility>

#include "base/hook.h"

namespace logging {

namespace {

util::hook_t<boost::shared_ptr<i_thread_trace_stack_t>()> g_thread_trace_stack_source;

const char kOkSuffix[] = " ok.";
const char kFailedSuffix[] = " Failed.";

// The calling thread's record with the text pushed on it; empty for a thread the monitor does not
// know. A monitor failure costs the trace its entry, never the caller its work.
boost::shared_ptr<i_thread_trace_stack_t> register_function(const std::string& text) {
  try {
    const thread_trace_stack_source_t source = g_thread_trace_stack_source.get();
    boost::shared_ptr<i_thread_trace_stack_t> state;
    if (source != nullptr) {
      state = source();
    }
    if (state) {
      state->PushFunction(text);
    }
    return state;
  } catch (const std::exception&) {
    return boost::shared_ptr<i_thread_trace_stack_t>();
  }
}

}  // namespace

void set_thread_trace_stack_source(thread_trace_stack_source_t source) {
  g_thread_trace_stack_source.set(source);
}

trace_t::trace_t(ILogSection& section, const std::string& text) : trace_t(false, section, text) {}

trace_t::trace_t(bool quiet, ILogSection& section, const std::string& text)
    : m_quiet(quiet), m_done(false), m_section(section), m_text(text) {
  if (!m_quiet) {
    m_section.message(m_text);
  }
  increment_thread_depth(m_section.depth_counter());
  m_thread_state = register_function(m_text);
}

trace_t::~trace_t() {
  try {
    if (m_thread_state) {
      m_thread_state->PopFunction();
    }
    if (!m_done) {
      failed();
    }
  } catch (const std::exception&) {
    // A trace ends on the way out of a failing scope: it must not add a failure of its own.
  }
}

bool trace_t::end() {
  if (m_done) {
    return false;
  }
  m_done = true;
  decrement_thread_depth(m_section.depth_counter());
  return !m_quiet;
}

void trace_t::finish() { end(); }

void trace_t::succeeded() {
  if (end()) {
    m_section.message(m_text + kOkSuffix);
  }
}

void trace_t::succeeded(const std::string& message) {
  if (end()) {
    m_section.message(message);
  }
}

void trace_t::failed() {
  if (end()) {
    m_section.info(m_text + kFailedSuffix);
  }
}

trace_fail_t::trace_fail_t(ILogSection& section, std::string&& text)
    : m_done(false), m_section(section), m_text(std::move(text)) {
  m_thread_state = register_function(m_text);
}

trace_fail_t::~trace_fail_t() {
  try {
    if (m_thread_state) {
      m_thread_state->PopFunction();
    }
    if (!m_done) {
      failed();
    }
  } catch (const std::exception&) {
    // A trace ends on the way out of a failing scope: it must not add a failure of its own.
  }
}

void trace_fail_t::finish() { m_done = true; }

void trace_fail_t::succeeded() { m_done = true; }

void trace_fail_t::succeeded(const std::string& message) {
  if (m_done) {
    return;
  }
  m_done = true;
  m_section.message(message);
}

void trace_fail_t::failed() {
  if (m_done) {
    return;
  }
  m_done = true;
  m_section.info(m_text + kFailedSuffix);
}

boost::shared_ptr<i_trace_t> make_trace(bool fail_only, ILogSection& section, const std::string& text) {
  if (fail_only) {
    return boost::make_shared<trace_fail_t>(section, std::string(text));
  }
  return boost::make_shared<trace_t>(section, text);
}

scoped_indent_t::scoped_indent_t() : scoped_indent_t(log_t::instance()) {}

scoped_indent_t::scoped_indent_t(const boost::shared_ptr<log_t>& log) : m_log(log) {
  increment_thread_depth(m_log->depth_counter());
}

scoped_indent_t::~scoped_indent_t() { decrement_thread_depth(m_log->depth_counter()); }

}  // namespace logging
