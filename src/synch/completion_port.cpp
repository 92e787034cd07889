/*
 * Records how asynchronous work ended behind one mutex. The stored exception decides is_failed,
 * the error texts and rethrow_if_failed, while the two observable flags only notify subscribers.
 * Each set_failed variant builds an exc::exc_base_t and hands it to store_failure under the port's
 * mutex.
 */
#include "synch/completion_port.h"

#include <boost/make_shared.hpp>

#include "exc/exc_text.h"
#include "exc/runtime_exc.h"

namespace synch {

completion_port_t::completion_port_t() : m_completed(false), m_failed(false) {}

bool completion_port_t::is_completed() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_completed.get();
}

void completion_port_t::set_completed() {
  boost::mutex::scoped_lock guard(m_mutex);
  m_completed.set(true);
}

void completion_port_t::set_failed(const std::exception& e) {
  boost::mutex::scoped_lock guard(m_mutex);
  store_failure(exc::to_exc_base_ptr(e));
}

void completion_port_t::set_failed(const std::string& message, const std::exception& e) {
  boost::mutex::scoped_lock guard(m_mutex);
  const boost::shared_ptr<exc::exc_base_t> failure = exc::to_exc_base_ptr(e);
  failure->add_trace(message);
  store_failure(failure);
}

void completion_port_t::set_failed(const std::string& message) {
  boost::mutex::scoped_lock guard(m_mutex);
  store_failure(boost::make_shared<exc::runtime_exc_t>(message));
}

// Called with m_mutex held. The completed flag is raised before the failed one, so completed
// subscribers hear of a failure first. On a second failure both flags are already true, and only
// the exception changes.
void completion_port_t::store_failure(const boost::shared_ptr<exc::exc_base_t>& failure) {
  m_failure = failure;
  m_completed.set(true);
  m_failed.set(true);
}

void completion_port_t::rethrow_if_failed() {
  boost::mutex::scoped_lock guard(m_mutex);
  if (m_failure) {
    // The guard is released while the copy propagates, so the caller does not hold the port's
    // mutex while handling it.
    m_failure->throw_copy();
  }
}

boost::shared_ptr<exc::exc_base_t> completion_port_t::get_exception() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_failure;
}

std::string completion_port_t::get_error_text() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_failure ? std::string(m_failure->what()) : std::string();
}

bool completion_port_t::is_failed() {
  boost::mutex::scoped_lock guard(m_mutex);
  return static_cast<bool>(m_failure);
}

void completion_port_t::subscribe_completed(const boost::shared_ptr<i_flag_listener>& listener) {
  // The flag's own mutex guards the subscription; the port's mutex is not taken.
  m_completed.subscribe(listener);
}

void completion_port_t::subscribe_failed(const boost::shared_ptr<i_flag_listener>& listener) {
  m_failed.subscribe(listener);
}

std::string completion_port_t::get_first_message() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_failure ? m_failure->get_first_message() : std::string();
}

}  // namespace synch
