#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <string>

#include "posix/posix_manual_reset_event.h"
#include "synch/completion_port.h"
#include "synch/thread_context.h"

namespace synch {

// A named thread that inherits its creator's context and stop event, is registered with the thread
// monitor while it runs, and keeps an exception escaping its procedure in its completion port for
// the owner, who waits for the finished event and then asks the port.
class thread_t {
 public:
  using procedure_t = boost::function<void(void*)>;
  using port_ptr_t = boost::shared_ptr<i_completion_port>;
  // Written once by the new thread, read by the owner at any time (destructor, Terminate, Join's text).
  using id_cell_ptr_t = boost::shared_ptr<std::atomic<uint32_t>>;

  // Starts the thread at once; a start failure passes to the caller with nothing left running.
  thread_t(const procedure_t& procedure, void* argument, const std::string& name);
  thread_t(const procedure_t& procedure, void* argument, const std::string& name, const port_ptr_t& port);
  // Joins the thread unless it runs on that very thread (then it lets the thread go); failures are
  // logged, never thrown.
  ~thread_t();
  thread_t(const thread_t&) = delete;
  thread_t& operator=(const thread_t&) = delete;

  bool Wait(int milliseconds);
  // Throws "Thread not finished within [<ms>] milliseconds." on time-out, inside the context "Failed
  // to wait for thread [<id>](<name>) to finish.".
  void Join(int milliseconds);
  bool IsRunning();
  bool IsAlive();
  // The id the thread stored for itself (0 until it has started running).
  uint32_t GetThreadId();
  // Cancels the thread and joins it, then sets the finished event that the cancelled thread could not
  // set itself. Only the procedure can be cancelled: the thread's start and closing steps and every log
  // call run with cancellation disabled, so a request that arrives there waits for the procedure's
  // next cancellation point, or is never acted on when the procedure has returned. A thread that has
  // been joined already is refused, since cancelling or joining it again would be undefined.
  void Terminate();

  bool HasFailed();
  std::string GetFailureText();
  void RethrowFailure();

  // The procedure object the boost::thread runs.
  struct thread_exec_proc_t {
    void* argument;
    procedure_t procedure;
    boost::shared_ptr<posix::posix_manual_reset_event_t> finished;
    std::string name;
    uint32_t creator_id;
    id_cell_ptr_t thread_id;
    port_ptr_t port;
    boost::shared_ptr<CThreadContext> creator_context;

    void operator()();
  };

 private:
  friend class thread_test_peer_t;

  void Start(const procedure_t& procedure, void* argument);

  id_cell_ptr_t m_thread_id;
  boost::shared_ptr<posix::posix_manual_reset_event_t> m_finished;
  port_ptr_t m_port;
  boost::shared_ptr<boost::thread> m_ptr_boost_thread;
  std::string m_name;
};

}  // namespace synch
