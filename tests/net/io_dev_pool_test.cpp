/*
 * Tests the device pool that maps GUID ids to devices tagged with an int kind. The tests cover
 * replacing an entry when an id is added again, picking the smallest id of a kind as that kind's
 * first device, removing and clearing, and building subsets that keep the parent's id and owner.
 * Each test builds a fresh pool from an owner pointer (null or real) and an int id. It then fills
 * the pool with in-memory devices from new_device and checks what the lookups and counts return.
 */
#include "net/io_dev_pool.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <list>
#include <set>
#include <string>

#include "base/byte_array.h"
#include "io/mem_dev.h"
#include "support/what_of.h"

namespace {

using io::io_dev_pool_t;
using device_ptr_t = io_dev_pool_t::device_ptr_t;

// Each call makes a new device, so the equality checks below compare which shared pointer came
// back, not device contents.
device_ptr_t new_device() { return boost::make_shared<io::mem_dev_tt<cnt::array_t<char>>>(); }

// Only the last byte is set from `last`, and the tests rely on A, B and C ordering as 1, 2, 3
// through that byte.
GUID guid_of(int last) {
  GUID guid;
  guid.bytes[15] = static_cast<unsigned char>(last);
  return guid;
}

const GUID A = guid_of(1);
const GUID B = guid_of(2);
const GUID C = guid_of(3);

TEST(IoDevPool, KindTexts) {
  EXPECT_EQ("transport", io_dev_pool_t::kind_to_string(0));
  EXPECT_EQ("traffic control", io_dev_pool_t::kind_to_string(1));
  // Any kind outside the two known ones prints as unknown, and so does a negative one.
  EXPECT_EQ("unknown", io_dev_pool_t::kind_to_string(7));
  EXPECT_EQ("unknown", io_dev_pool_t::kind_to_string(-1));
}

TEST(IoDevPool, AddingAnIdAgainReplacesItsEntry) {
  io_dev_pool_t pool(boost::shared_ptr<void>(), 3);
  boost::weak_ptr<io::io_dev_t> first;
  {
    // d1 goes out of scope at the closing brace, so after the replacement only the pool could
    // still hold it; the weak pointer shows whether it did.
    const device_ptr_t d1 = new_device();
    first = d1;
    pool.add(A, d1, io_dev_pool_t::transport);
  }
  const device_ptr_t d2 = new_device();
  pool.add(A, d2, io_dev_pool_t::traffic_control);
  EXPECT_EQ(0u, pool.count_by_kind(io_dev_pool_t::transport));
  EXPECT_EQ(1u, pool.count_by_kind(io_dev_pool_t::traffic_control));
  EXPECT_EQ(d2, pool.get_traffic_control());
  EXPECT_TRUE(first.expired()) << "the replaced device is released";
  // The id passed to the constructor is kept as given; adding devices does not change it.
  EXPECT_EQ(3, pool.get_id());
}

TEST(IoDevPool, TheFirstOfAKindHasTheSmallestId) {
  io_dev_pool_t pool(boost::shared_ptr<void>(), 0);
  const device_ptr_t da = new_device(), db = new_device(), dc = new_device();
  // Devices are added out of id order, so the lookups show that ordering follows the id, not the
  // insertion.
  pool.add(B, db, io_dev_pool_t::traffic_control);
  pool.add(C, dc, io_dev_pool_t::transport);
  pool.add(A, da, io_dev_pool_t::traffic_control);
  EXPECT_EQ(da, pool.get_traffic_control());
  EXPECT_EQ(dc, pool.get_by_kind(io_dev_pool_t::transport));
  EXPECT_FALSE(pool.get_by_kind(5));

  // The list already holds dc, and get_devices_by_kind appends to it without clearing, giving dc,
  // da, db.
  std::list<device_ptr_t> devices{dc};
  pool.get_devices_by_kind(devices, io_dev_pool_t::traffic_control);
  EXPECT_EQ((std::list<device_ptr_t>{dc, da, db}), devices) << "appended in id order";
  std::list<GUID> ids;
  pool.get_ids_by_kind(ids, io_dev_pool_t::traffic_control);
  EXPECT_EQ((std::list<GUID>{A, B}), ids);

  // Only the first traffic control entry (A) is removed, so B's device becomes the first and the
  // transport entry stays.
  pool.remove_traffic_control();
  EXPECT_EQ(db, pool.get_traffic_control());
  EXPECT_EQ(1u, pool.count_by_kind(io_dev_pool_t::traffic_control));
  EXPECT_EQ(1u, pool.count_by_kind(io_dev_pool_t::transport));
  pool.clear();
  EXPECT_FALSE(pool.get_traffic_control());
  // Removing from an empty pool must not throw.
  pool.remove_traffic_control();
}

TEST(IoDevPool, SubsetsAndContainment) {
  const auto owner = boost::make_shared<int>(42);
  io_dev_pool_t pool(owner, 9);
  const device_ptr_t da = new_device(), db = new_device();
  pool.add(A, da, io_dev_pool_t::transport);
  pool.add(B, db, io_dev_pool_t::traffic_control);

  // An empty id list gives a pool with no devices that still copies the id 9 and the owner.
  const auto empty = pool.create_subset({});
  EXPECT_EQ(9, empty->get_id());
  EXPECT_EQ(owner, empty->get_owner());
  EXPECT_EQ(0u, empty->count_by_kind(0) + empty->count_by_kind(1));
  EXPECT_TRUE(pool.contains_all(*empty));

  const auto subset = pool.create_subset({B});
  EXPECT_EQ(db, subset->get_traffic_control());
  EXPECT_FALSE(subset->get_by_kind(io_dev_pool_t::transport));
  EXPECT_TRUE(pool.contains_all(*subset));
  // Clearing the subset leaves the parent's entries, so the subset holds its own map of the shared
  // devices.
  subset->clear();
  EXPECT_EQ(db, pool.get_traffic_control()) << "the pools are independent";

  EXPECT_EQ(
      "TCP connections pool does not contain connection with ID '{00000000-0000-0000-0000-000000000003}'.",
      what_of([&] {
        // A is present but C is not, so the whole call throws, and the counts after it show the
        // parent kept both of its entries.
        pool.create_subset({A, C});
      }));
  EXPECT_EQ(1u, pool.count_by_kind(io_dev_pool_t::transport));
  EXPECT_EQ(1u, pool.count_by_kind(io_dev_pool_t::traffic_control));

  io_dev_pool_t other(boost::shared_ptr<void>(), 1);
  // other holds only C, which pool lacks, so containment is false.
  other.add(C, new_device(), 0);
  EXPECT_FALSE(pool.contains_all(other));
}

}  // namespace
