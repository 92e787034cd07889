#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>

#include "synch/stop_evt.h"

namespace synch {

// Which stop event applies to each thread, so that code deep inside a thread finds the stop event of
// the operation it serves. An entry may hold an empty pointer. Keys are synch::GetCurrentThreadId.
class CStopEvtCollection {
 public:
  using stop_evt_ptr_t = boost::shared_ptr<CStopEvt>;

  // The process-wide registry, created on first use.
  static boost::shared_ptr<CStopEvtCollection> Instance();

  CStopEvtCollection();
  CStopEvtCollection(const CStopEvtCollection&) = delete;
  CStopEvtCollection& operator=(const CStopEvtCollection&) = delete;

  void SetForCurrentThread(const stop_evt_ptr_t& stopEvt);
  // Empty when the calling thread has no entry.
  stop_evt_ptr_t GetForCurrentThread();
  // Copies the creator's entry to the calling thread; nothing when the creator has none.
  void InheritFromThread(uint32_t creatorId);
  void RemoveCurrentThread();

 private:
  boost::mutex m_mutex;
  std::map<uint32_t, stop_evt_ptr_t> m_entries;
};

// For the lifetime of a thread's body: the thread inherits its creator's stop event, and its entry
// goes when the body has ended. Must be destroyed on the thread that constructed it.
class CStopEvtThreadRegistration {
 public:
  explicit CStopEvtThreadRegistration(uint32_t creatorId);
  // Logs a failure as "At ~CStopEvtThreadRegistration." and lets nothing out.
  ~CStopEvtThreadRegistration();
  CStopEvtThreadRegistration(const CStopEvtThreadRegistration&) = delete;
  CStopEvtThreadRegistration& operator=(const CStopEvtThreadRegistration&) = delete;

 private:
  boost::shared_ptr<CStopEvtCollection> m_collection;
};

}  // namespace synch
