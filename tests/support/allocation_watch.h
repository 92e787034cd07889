#pragma once

#include <cstddef>

// A test binary that links this (the oskel_test_allocation_watch library) has its global allocation
// functions replaced (allocation_watch.cpp), so that tests can look at blocks as they are allocated
// and freed.
namespace crypto_test {

// While a watch lives, the blocks allocated on any thread are followed to their release (up to 64 at
// a time), and the largest single request is kept. One watch at a time.
class allocation_watch_t {
 public:
  allocation_watch_t();
  ~allocation_watch_t();
  allocation_watch_t(const allocation_watch_t&) = delete;
  allocation_watch_t& operator=(const allocation_watch_t&) = delete;

  // Bytes of watched blocks freed so far, and of those the bytes that were not zero when freed: a
  // wipe-before-free is only visible at that moment.
  std::size_t freed_bytes() const;
  std::size_t freed_nonzero() const;
  // The largest single request: shows that a reader refused a forged length before allocating.
  std::size_t largest_request() const;
  // The most bytes held at once in blocks since the watch began, beyond what was held when it began:
  // what a step costs at its peak. Blocks count by the allocator's usable size, a little above the
  // request.
  std::size_t peak_bytes() const;
};

}  // namespace crypto_test
