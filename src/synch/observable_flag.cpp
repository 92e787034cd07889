/*
 * A mutex-guarded boolean with a listener list. Both set and subscribe call listeners inside the
 * same lock, so notifications and subscriptions never interleave.
 */
#include "synch/observable_flag.h"

namespace synch {

observable_flag_t::observable_flag_t(bool initial) : m_state(initial), m_listener_count(0) {}

bool observable_flag_t::get() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_state;
}

void observable_flag_t::set(bool state) {
  boost::mutex::scoped_lock guard(m_mutex);
  // Setting the current value again notifies nobody.
  if (m_state == state) {
    return;
  }
  m_state = state;
  for (const auto& listener : m_listeners) {
    listener->on_flag_changed(state);
  }
}

void observable_flag_t::subscribe(const boost::shared_ptr<i_flag_listener>& listener) {
  boost::mutex::scoped_lock guard(m_mutex);
  m_listeners.push_back(listener);
  ++m_listener_count;
  listener->on_flag_changed(m_state);
}

}  // namespace synch
