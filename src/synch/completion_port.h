#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <exception>
#include <string>

#include "exc/exc_base.h"
#include "synch/observable_flag.h"

namespace synch {

// How a piece of asynchronous work ended: completed, and if it failed, the exception that ended it.
// The worker reports into the port; whoever waits for the work asks it afterwards or has the failure
// thrown at it.
class i_completion_port {
 public:
  virtual ~i_completion_port() = default;
  virtual bool is_completed() = 0;
  virtual void set_completed() = 0;
  virtual void set_failed(const std::exception& e) = 0;
  virtual void set_failed(const std::string& message, const std::exception& e) = 0;
  virtual void rethrow_if_failed() = 0;
  virtual boost::shared_ptr<exc::exc_base_t> get_exception() = 0;
  virtual std::string get_error_text() = 0;
  virtual bool is_failed() = 0;
  virtual void subscribe_completed(const boost::shared_ptr<i_flag_listener>& listener) = 0;
  virtual void subscribe_failed(const boost::shared_ptr<i_flag_listener>& listener) = 0;
  virtual std::string get_first_message() = 0;
  virtual void set_failed(const std::string& message) = 0;
};

// Flags only ever go from false to true: a later failure replaces the stored exception without
// notifying anybody again. Subscribers run with the port's and the flag's mutexes held (port first)
// and must not call back into the port.
class completion_port_t : public i_completion_port {
 public:
  completion_port_t();
  completion_port_t(const completion_port_t&) = delete;
  completion_port_t& operator=(const completion_port_t&) = delete;

  bool is_completed() override;
  void set_completed() override;
  // Stores a copy of e (an exc::runtime_exc_t with e's text when e is no exc::exc_base_t).
  void set_failed(const std::exception& e) override;
  // As above, with the message added to the copy as a trace entry.
  void set_failed(const std::string& message, const std::exception& e) override;
  // Throws a copy of the stored exception with its own dynamic type.
  void rethrow_if_failed() override;
  boost::shared_ptr<exc::exc_base_t> get_exception() override;
  std::string get_error_text() override;
  bool is_failed() override;
  void subscribe_completed(const boost::shared_ptr<i_flag_listener>& listener) override;
  void subscribe_failed(const boost::shared_ptr<i_flag_listener>& listener) override;
  std::string get_first_message() override;
  void set_failed(const std::string& message) override;

 private:
  void store_failure(const boost::shared_ptr<exc::exc_base_t>& failure);

  // Declared so that destruction runs failed flag, completed flag, stored exception, mutex.
  boost::mutex m_mutex;
  boost::shared_ptr<exc::exc_base_t> m_failure;
  observable_flag_t m_completed;
  observable_flag_t m_failed;
};

}  // namespace synch
