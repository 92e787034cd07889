#include "net/endpoint_connect.h"

#include <boost/asio/error.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/mutex.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "exc/exc_text.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "net/asio_socket.h"
#include "net/name_resolution.h"
#include "net/socket_address.h"
#include "options/agent_options.h"
#include "perf/perf_events.h"
#include "text/format_message.h"

namespace io {
namespace net {

namespace {

using boost::asio::ip::tcp;

// PERFSOCK_PRECONNECT (descriptor, address text), PERFSOCK_POSTCONNECT (descriptor) and
// PERFSOCK_CONNECTFAILURE (descriptor, error text).
const int kPreConnectEvent = 5396;
const int kPostConnectEvent = 5397;
const int kConnectFailureEvent = 5398;

// What a resolved address is dialled as: IPv4 and IPv4-mapped addresses as plain IPv4.
struct SDialAddress {
  SSockAddrStorage address;
  int family;
  std::string text;  // with the port
};

SDialAddress GetDialAddress(const SAddrInfo& info) {
  SDialAddress dial;
  if (info.IsIPv4OrMapped()) {
    dial.address = info.ToIPv4SockAddr();
    dial.family = AF_INET;
  } else {
    dial.address = info.address;
    dial.family = AF_INET6;
  }
  dial.text = SockAddrToEndpointString(dial.address.Get());
  return dial;
}

tcp Protocol(int family) { return family == AF_INET ? tcp::v4() : tcp::v6(); }

// Boost's "category:value" form, as in "system:111".
std::string CodeText(const boost::system::error_code& code) {
  return std::string(code.category().name()) + ":" + std::to_string(code.value());
}

struct SRetrySettings {
  uint32_t attempts;
  uint32_t pauseSec;
};

SRetrySettings ReadRetrySettings() {
  const CAgentOptions& options = CAgentOptions::Instance();
  const uint32_t attempts = options.GetSocketConnectionRetryCount();
  return SRetrySettings{attempts == 0 ? 1 : attempts, options.GetSocketConnectionRetryIntervalSec()};
}

// Whole seconds; a signal does not cut the pause short.
void PauseBeforeRetry(uint32_t seconds) {
  logging::default_section().warning(
      util::format_message("Connect: retry initiated, waiting for [%1] sec...", seconds));
  timespec left{static_cast<time_t>(seconds), 0};
  while (left.tv_sec > 0 || left.tv_nsec > 0) {
    timespec rest{0, 0};
    if (nanosleep(&left, &rest) == 0 || errno != EINTR) break;
    left = rest;
  }
}

void LogAttempt(const std::string& text) {
  logging::default_section().message(util::format_message("Trying to connect to the endpoint [%1]", text));
}

void WritePreConnectEvent(int descriptor, const std::string& text) {
  if (perf::IsEventEnabled(kPreConnectEvent)) {
    perf::WriteEvent(kPreConnectEvent, perf::CPerfEventArg(descriptor),
                     perf::CPerfEventArg(std::string(text)));
  }
}

void WriteConnectFailureEvent(int descriptor, const boost::system::error_code& error) {
  if (perf::IsEventEnabled(kConnectFailureEvent)) {
    perf::WriteEvent(kConnectFailureEvent, perf::CPerfEventArg(descriptor),
                     perf::CPerfEventArg(error.message()));
  }
}

// A port that would not fit the resolver's 16 bits is refused rather than cut.
uint16_t CheckedPort(const CNetworkEndpoint& endpoint) {
  const int32_t port = endpoint.GetPort();
  if (port < 0 || port > 65535) {
    throw exc::runtime_exc_t("Invalid endpoint port [%1].", port);
  }
  return static_cast<uint16_t>(port);
}

std::vector<SAddrInfo> ResolveEndpoint(const CNetworkEndpoint& endpoint,
                                       const availability_cache_ptr_t& cache) {
  std::vector<SAddrInfo> infos =
      GetAddrInfoFromName(endpoint.GetHost().c_str(), CheckedPort(endpoint), SOCK_STREAM, IPPROTO_TCP);
  if (cache) {
    cache->SortByAvailability(infos);
  }
  return infos;
}

void CheckContext(const io_context_ptr_t& ioContext) {
  if (!ioContext) {
    throw exc::runtime_exc_t("No io context given to connect on.");
  }
}

// The working state of one concurrent connect; it lives only during the call.
class CConcurrentConnect {
 public:
  struct SCandidate {
    CNetworkEndpoint endpoint;
    SAddrInfo info;
    SDialAddress dial;
  };

  struct SSlot {
    tcp_socket_ptr_t socket;                   // empty when it could not be opened
    boost::shared_ptr<exc::exc_base_t> error;  // the last failure of the candidate
    // Set under the mutex by the winner. A closed socket is only shut down, which ends a connect in
    // progress at once; its descriptor stays open until the call returns, so no thread can act on a
    // number the system has meanwhile given to another socket.
    bool closed = false;
  };

  CConcurrentConnect(const io_context_ptr_t& ioContext, const availability_cache_ptr_t& cache)
      : m_ioContext(ioContext), m_cache(cache), m_done(false), m_retry{1, 0} {}

  tcp_socket_ptr_t Run(const std::vector<CNetworkEndpoint>& endpoints, CNetworkEndpoint& connected) {
    CollectCandidates(endpoints);
    OpenSockets();
    m_retry = ReadRetrySettings();
    RunThreads();

    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
      const SSlot& slot = m_slots[i];
      if (!slot.error && slot.socket && slot.socket->is_open() && !slot.closed) {
        connected = m_candidates[i].endpoint;
        return slot.socket;
      }
    }

    boost::shared_ptr<exc::exc_base_t> first;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
      const boost::shared_ptr<exc::exc_base_t>& error = m_slots[i].error;
      if (!error) continue;
      logging::default_section().message_at(
          1, util::format_message("Connection [%1] status: %2.", m_candidates[i].endpoint.ToString(),
                                  error->get_first_message()));
      if (!first) first = error;
    }
    if (first) {
      first->throw_copy();
    }
    throw exc::runtime_exc_t("Failed to connect to endpoints [%1].", EndpointsToString(endpoints));
  }

 private:
  // One candidate per distinct address text; the port takes no part.
  void CollectCandidates(const std::vector<CNetworkEndpoint>& endpoints) {
    std::set<std::string> seen;
    for (const CNetworkEndpoint& endpoint : endpoints) {
      for (const SAddrInfo& info : ResolveEndpoint(endpoint, m_cache)) {
        SDialAddress dial = GetDialAddress(info);
        if (!seen.insert(SockAddrToString(dial.address.Get())).second) continue;
        m_candidates.push_back(SCandidate{endpoint, info, dial});
      }
    }
    m_slots.resize(m_candidates.size());
  }

  void OpenSockets() {
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
      try {
        auto socket = boost::make_shared<tcp::socket>(*m_ioContext);
        boost::system::error_code error;
        socket->open(Protocol(m_candidates[i].dial.family), error);
        if (error) {
          throw exc::runtime_exc_t("Cannot create boost socket. Error: %1 (%2)", CodeText(error),
                                   error.message());
        }
        m_slots[i].socket = socket;
      } catch (const std::exception& e) {
        m_slots[i].error = exc::to_exc_base_ptr(e);
      }
    }
  }

  void RunThreads() {
    std::vector<std::thread> threads;
    try {
      for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        threads.emplace_back(&CConcurrentConnect::RunAttempts, this, i);
      }
    } catch (...) {
      m_done = true;
      for (std::thread& thread : threads) thread.join();
      throw;
    }
    for (std::thread& thread : threads) thread.join();
  }

  void RunAttempts(std::size_t index) {
    SSlot& slot = m_slots[index];
    for (uint32_t attempt = 1;; ++attempt) {
      if (m_done) return;
      try {
        if (attempt > 1) PauseBeforeRetry(m_retry.pauseSec);
        if (!slot.socket) return;
        TryConnect(index, attempt);
        return;
      } catch (const std::exception& e) {
        slot.error = exc::to_exc_base_ptr(e);
      } catch (...) {
        // Nothing may leave a thread; the caller reports what each candidate met.
        slot.error = boost::make_shared<exc::runtime_exc_t>("Unknown failure while connecting.");
      }
      if (attempt >= m_retry.attempts) return;
    }
  }

  // Every attempt of a candidate uses its one socket. The winner may close it at any point: an
  // attempt that starts on a closed socket, or that the closing ends, fails; so does one that
  // connects anyway (a closed socket that was never connecting reports its next connect as done).
  void TryConnect(std::size_t index, uint32_t attempt) {
    const SCandidate& candidate = m_candidates[index];
    SSlot& slot = m_slots[index];
    const int descriptor = slot.socket->native_handle();
    LogAttempt(candidate.dial.text);
    WritePreConnectEvent(descriptor, candidate.dial.text);

    if (attempt > 1) {
      // Linux refuses the next connect on a socket whose connect failed (ECONNABORTED) until the
      // socket is dissolved from its old peer.
      sockaddr unspecified;
      std::memset(&unspecified, 0, sizeof unspecified);
      unspecified.sa_family = AF_UNSPEC;
      ::connect(descriptor, &unspecified, sizeof unspecified);
    }
    const boost::system::error_code canceled(ECANCELED, boost::system::system_category());
    boost::system::error_code error;
    if (IsClosed(index)) {
      error = canceled;
    } else {
      error = ConnectSocket(slot.socket, candidate.dial.address.Get(),
                            GetSockAddrLength(candidate.dial.address.Get()));
      if (!error && IsClosed(index)) error = canceled;
    }
    if (error) {
      if (m_cache) m_cache->MarkUnavailable(candidate.info);
      WriteConnectFailureEvent(descriptor, error);
      throw exc::runtime_exc_t("Cannot connect to [%1]. Error: %2 (%3)", candidate.dial.text, CodeText(error),
                               error.message());
    }

    slot.error.reset();
    if (m_cache) m_cache->MarkAvailable(candidate.info);
    perf::WriteEvent(kPostConnectEvent, descriptor);
    m_done = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    CloseOthers(index);
  }

  bool IsClosed(std::size_t index) {
    boost::mutex::scoped_lock lock(m_mutex);
    return m_slots[index].closed;
  }

  // Only a candidate whose own socket is still open closes the others: of two almost simultaneous
  // successes the first to take the mutex wins.
  void CloseOthers(std::size_t winner) {
    boost::mutex::scoped_lock lock(m_mutex);
    if (m_slots[winner].closed) return;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      SSlot& slot = m_slots[i];
      if (i == winner || !slot.socket || slot.closed) continue;
      slot.closed = true;
      // Ends a connect in progress at once (it fails); a socket not connecting yet just stays unused.
      ::shutdown(slot.socket->native_handle(), SHUT_RDWR);
    }
  }

  io_context_ptr_t m_ioContext;
  availability_cache_ptr_t m_cache;
  std::vector<SCandidate> m_candidates;
  std::vector<SSlot> m_slots;
  std::atomic<bool> m_done;
  SRetrySettings m_retry;
  boost::mutex m_mutex;
};

}  // namespace

tcp_socket_ptr_t ConnectToEndpoint(const io_context_ptr_t& ioContext, const CNetworkEndpoint& endpoint,
                                   uint8_t /*flags*/, const availability_cache_ptr_t& cache) {
  CheckContext(ioContext);
  const std::vector<SAddrInfo> infos = ResolveEndpoint(endpoint, cache);
  const SRetrySettings retry = ReadRetrySettings();
  boost::system::error_code lastError = boost::asio::error::host_not_found;

  tcp_socket_ptr_t socket;
  for (const SAddrInfo& info : infos) {
    const SDialAddress dial = GetDialAddress(info);
    for (uint32_t attempt = 1; attempt <= retry.attempts; ++attempt) {
      socket = boost::make_shared<tcp::socket>(*ioContext);
      LogAttempt(dial.text);
      boost::system::error_code openError;
      socket->open(Protocol(dial.family), openError);
      if (openError) {
        logging::default_section().warning(
            util::format_message("Cannot create boost socket for endpoint '%1'. Error: %2 (%3)", dial.text,
                                 CodeText(openError), openError.message()));
      } else {
        const int descriptor = socket->native_handle();
        WritePreConnectEvent(descriptor, dial.text);
        const boost::system::error_code error =
            ConnectSocket(socket, dial.address.Get(), GetSockAddrLength(dial.address.Get()));
        if (!error) {
          if (cache) cache->MarkAvailable(info);
          perf::WriteEvent(kPostConnectEvent, descriptor);
          return socket;
        }
        lastError = error;
        if (cache) cache->MarkUnavailable(info);
        logging::default_section().message_at(
            1, util::format_message("Connection status: %1 ( %2 ).", CodeText(error), error.message()));
        WriteConnectFailureEvent(descriptor, error);
      }
      if (attempt < retry.attempts) {
        PauseBeforeRetry(retry.pauseSec);
      }
    }
  }
  throw exc::runtime_exc_t("Failed to connect to the endpoint [%1:%2]. %3", endpoint.GetHost(),
                           endpoint.GetPort(), lastError.message());
}

tcp_socket_ptr_t ConnectToEndpoint(const io_context_ptr_t& ioContext, const CNetworkEndpoint& endpoint) {
  return ConnectToEndpoint(ioContext, endpoint, 0, availability_cache_ptr_t());
}

tcp_socket_ptr_t SequentialConnect(const io_context_ptr_t& ioContext,
                                   const std::vector<CNetworkEndpoint>& endpoints,
                                   CNetworkEndpoint& connected, uint8_t flags,
                                   const availability_cache_ptr_t& cache) {
  boost::shared_ptr<exc::exc_base_t> lastFailure;
  for (const CNetworkEndpoint& endpoint : endpoints) {
    try {
      tcp_socket_ptr_t socket = ConnectToEndpoint(ioContext, endpoint, flags & 1, cache);
      connected = endpoint;
      return socket;
    } catch (const std::exception& e) {
      lastFailure = exc::to_exc_base_ptr(e);
    }
  }
  if (lastFailure) {
    lastFailure->throw_copy();
  }
  throw exc::runtime_exc_t("Failed to connect to endpoints [%1].", EndpointsToString(endpoints));
}

tcp_socket_ptr_t ConcurrentConnect(const io_context_ptr_t& ioContext,
                                   const std::vector<CNetworkEndpoint>& endpoints,
                                   CNetworkEndpoint& connected, uint8_t /*flags*/,
                                   const availability_cache_ptr_t& cache) {
  CheckContext(ioContext);
  CConcurrentConnect operation(ioContext, cache);
  return operation.Run(endpoints, connected);
}

tcp_socket_ptr_t Connect(const io_context_ptr_t& ioContext, const std::vector<CNetworkEndpoint>& endpoints,
                         CNetworkEndpoint& connected, uint8_t flags, const availability_cache_ptr_t& cache) {
  if ((flags & kConnectConcurrently) != 0 && endpoints.size() > 1) {
    return ConcurrentConnect(ioContext, endpoints, connected, flags, cache);
  }
  return SequentialConnect(ioContext, endpoints, connected, flags, cache);
}

tcp_socket_ptr_t Connect(const io_context_ptr_t& ioContext, const std::vector<CNetworkEndpoint>& endpoints,
                         CNetworkEndpoint& connected) {
  return Connect(ioContext, endpoints, connected, 0, availability_cache_ptr_t());
}

}  // namespace net
}  // namespace io
