#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <list>

namespace synch {

class i_flag_listener {
 public:
  virtual ~i_flag_listener() = default;
  virtual void on_flag_changed(bool state) = 0;
};

// A boolean that tells its subscribers about every change. Subscribers are called with the flag's
// mutex held, so they must not call back into the same flag. There is no unsubscribing: subscribers
// stay until the flag is destroyed.
class observable_flag_t {
 public:
  explicit observable_flag_t(bool initial);
  observable_flag_t(const observable_flag_t&) = delete;
  observable_flag_t& operator=(const observable_flag_t&) = delete;

  bool get();
  // Notifies every subscriber, in subscription order, only when the state changes. A subscriber that
  // throws ends the notification; the flag keeps its new state.
  void set(bool state);
  // The subscriber is told the current state at once.
  void subscribe(const boost::shared_ptr<i_flag_listener>& listener);

 private:
  boost::mutex m_mutex;
  bool m_state;
  std::list<boost::shared_ptr<i_flag_listener>> m_listeners;
  size_t m_listener_count;
};

}  // namespace synch
