/*
 * Keeps a map from connection id to an entry holding a kind and a device, and answers lookups by
 * kind over that map. Each public method except get_traffic_control takes the pool's mutex itself.
 * get_traffic_control gets the lock through get_by_kind. The private scan first_of_kind is shared
 * by the lookup and the removal, and it expects the lock to be held already. create_subset copies
 * chosen entries into a fresh pool with the same owner and id, so both pools then hold the same
 * device pointers.
 */
#include "net/io_dev_pool.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include "exc/runtime_exc.h"

namespace io {

namespace {
using guard_t = boost::lock_guard<boost::recursive_mutex>;
}  // namespace

// The id is read from the reference once and kept as an int32_t.
io_dev_pool_t::io_dev_pool_t(const boost::shared_ptr<void>& owner, const int& id)
    : m_owner(owner), m_id(id) {}

io_dev_pool_t::~io_dev_pool_t() = default;

boost::shared_ptr<void> io_dev_pool_t::get_owner() const { return m_owner; }

std::string io_dev_pool_t::kind_to_string(int kind) {
  switch (kind) {
    case transport:
      return "transport";
    case traffic_control:
      return "traffic control";
    default:
      return "unknown";
  }
}

// Linear scan in ascending id order that takes no lock, so callers must already hold m_lock; end()
// means no entry has the kind.
io_dev_pool_t::entries_t::iterator io_dev_pool_t::first_of_kind(int kind) {
  for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
    if (entry->second.kind == kind) return entry;
  }
  return m_connections.end();
}

void io_dev_pool_t::add(const GUID& id, const device_ptr_t& device, int kind) {
  guard_t guard(m_lock);
  // The kind is not checked, so any int is stored; kind_to_string reports values other than 0 and
  // 1 as "unknown".
  m_connections[id] = entry_t{kind, device};
}

io_dev_pool_t::device_ptr_t io_dev_pool_t::get_by_kind(int kind) {
  guard_t guard(m_lock);
  const auto found = first_of_kind(kind);
  // An empty pointer, not a throw, when no entry has the kind.
  return found == m_connections.end() ? device_ptr_t() : found->second.device;
}

// Takes no lock of its own; get_by_kind locks.
io_dev_pool_t::device_ptr_t io_dev_pool_t::get_traffic_control() { return get_by_kind(traffic_control); }

size_t io_dev_pool_t::count_by_kind(int kind) {
  guard_t guard(m_lock);
  size_t count = 0;
  for (const auto& entry : m_connections) {
    if (entry.second.kind == kind) ++count;
  }
  return count;
}

void io_dev_pool_t::get_devices_by_kind(std::list<device_ptr_t>& devices, int kind) {
  guard_t guard(m_lock);
  for (const auto& entry : m_connections) {
    if (entry.second.kind == kind) devices.push_back(entry.second.device);
  }
}

void io_dev_pool_t::get_ids_by_kind(std::list<GUID>& ids, int kind) {
  guard_t guard(m_lock);
  for (const auto& entry : m_connections) {
    if (entry.second.kind == kind) ids.push_back(entry.first);
  }
}

void io_dev_pool_t::remove_traffic_control() {
  guard_t guard(m_lock);
  const auto found = first_of_kind(traffic_control);
  // Only the first traffic-control entry, the one with the smallest id, is erased; any further
  // entries of that kind stay.
  if (found != m_connections.end()) m_connections.erase(found);
}

void io_dev_pool_t::clear() {
  guard_t guard(m_lock);
  m_connections.clear();
}

// Only ids are compared, not kinds or devices; an empty `other` gives true.
bool io_dev_pool_t::contains_all(const io_dev_pool_t& other) {
  guard_t guard(m_lock);
  for (const auto& entry : other.m_connections) {
    if (m_connections.count(entry.first) == 0) return false;
  }
  return true;
}

// The subset is filled as the ids are walked, so a missing id throws after some entries were
// added; that partial pool is released with its last pointer.
boost::shared_ptr<io_dev_pool_t> io_dev_pool_t::create_subset(const std::set<GUID>& ids) {
  guard_t guard(m_lock);
  const auto subset = boost::make_shared<io_dev_pool_t>(m_owner, m_id);
  for (const GUID& id : ids) {
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) {
      throw exc::runtime_exc_t("TCP connections pool does not contain connection with ID '%1'.",
                               util::guid_to_braced_string(id));
    }
    subset->add(id, found->second.device, found->second.kind);
  }
  return subset;
}

}  // namespace io
