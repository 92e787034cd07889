#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "io/io_dev.h"
#include "text/guid.h"

namespace io {

// The open TCP connections of one owner: each connection's device filed under its id with its kind.
// Entries are visited in ascending id order, so "the first" entry of a kind has the smallest id.
// Every operation holds the pool's recursive mutex for its whole run.
class io_dev_pool_t {
 public:
  enum conn_kind_t : int32_t { transport = 0, traffic_control = 1 };
  using device_ptr_t = boost::shared_ptr<io_dev_t>;

  // The owner handle is only kept and handed on to subset pools.
  io_dev_pool_t(const boost::shared_ptr<void>& owner, const int& id);
  io_dev_pool_t(const io_dev_pool_t&) = delete;
  io_dev_pool_t& operator=(const io_dev_pool_t&) = delete;
  ~io_dev_pool_t();

  int get_id() const { return m_id; }
  boost::shared_ptr<void> get_owner() const;
  // "transport", "traffic control" or "unknown".
  static std::string kind_to_string(int kind);

  // Replaces the kind and device of an id already present.
  void add(const GUID& id, const device_ptr_t& device, int kind);
  device_ptr_t get_by_kind(int kind);
  device_ptr_t get_traffic_control();
  size_t count_by_kind(int kind);
  // Append, in id order, to the caller's list.
  void get_devices_by_kind(std::list<device_ptr_t>& devices, int kind);
  void get_ids_by_kind(std::list<GUID>& ids, int kind);
  void remove_traffic_control();
  void clear();
  // Whether every id of `other` is here. Reads `other` without its lock: the caller keeps it still.
  bool contains_all(const io_dev_pool_t& other);
  // A new pool (same owner and id) sharing the listed entries; an id missing here fails with
  // "TCP connections pool does not contain connection with ID '{...}'." and nothing is made.
  boost::shared_ptr<io_dev_pool_t> create_subset(const std::set<GUID>& ids);

 private:
  struct entry_t {
    int kind;
    device_ptr_t device;
  };
  using entries_t = std::map<GUID, entry_t>;

  entries_t::iterator first_of_kind(int kind);

  entries_t m_connections;
  boost::shared_ptr<void> m_owner;
  int32_t m_id;
  boost::recursive_mutex m_lock;
};

}  // namespace io
