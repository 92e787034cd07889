#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace io {

// Something that stands in for the process's console and carries its messages on (to another
// process, a pipe, a user interface). The registry calls nothing else on it.
class ICoutRedirector {
 public:
  virtual ~ICoutRedirector() = default;
  virtual void Write(const std::string& message) = 0;
};

// The registry of console redirectors: a message handed to it is written to every registered
// redirector, each under a lock of its own and outside the registry's lock, so a slow or failing
// redirector holds up nobody else and never stops a broadcast. Once RemoveRedirector has returned,
// no broadcast writes to that redirector again. Log lines go to the "cli" section.
class CCoutMultiplexor {
 public:
  using redirector_ptr_t = boost::shared_ptr<ICoutRedirector>;

  CCoutMultiplexor();
  CCoutMultiplexor(const CCoutMultiplexor&) = delete;
  CCoutMultiplexor& operator=(const CCoutMultiplexor&) = delete;

  // Registering one redirector twice keeps a single record.
  void AddRedirector(const redirector_ptr_t& redirector);
  void RemoveRedirector(const redirector_ptr_t& redirector);

  // Kind 2 is an asynchronous notification ("--asyncNtf:" + text); any other kind sends the text as
  // it is. Dropped silently when nobody listens.
  void Write(const std::string& text, int kind);
  // "--asyncNtf:--named_wn:<name>:<text>"; dropped silently when nobody listens.
  void WriteNamed(const std::string& name, const std::string& text);
  // "--err:\n<text>\n:err--"; with nobody listening it goes to the log as an error instead.
  void WriteError(const std::string& text);
  static std::string FormatMessage(const std::string& text, int kind);

  void Clear();

 private:
  struct SInOutRec {
    boost::mutex lock;
    redirector_ptr_t target;  // empty once the redirector was removed
  };
  using rec_ptr_t = boost::shared_ptr<SInOutRec>;

  void Broadcast(const std::string& message, bool logFallback);

  boost::recursive_mutex m_lock;
  std::map<uint64_t, rec_ptr_t> m_records;
};

}  // namespace io
