/*
 * Replaces the global new and delete so that every block passes through allocate and release,
 * which keep a running total of bytes held by usable size. While a watch object lives, they also
 * keep the largest request, the peak held and a table of up to 64 live blocks. When a tabled block
 * is released, its bytes are counted for non-zero values before std::free, so a wipe done just
 * before deletion shows.
 */
#include "support/allocation_watch.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Block {
  void* address;
  std::size_t size;
};

constexpr std::size_t kMaxWatched = 64;
bool g_watching = false;
Block g_live[kMaxWatched];  // blocks allocated while watching
std::size_t g_live_count = 0;
std::size_t g_freed_bytes = 0;
std::size_t g_freed_nonzero = 0;
std::size_t g_largest_request = 0;
// Bytes in all blocks, whether watched or not, and their most since the watch began.
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak_held{0};
long long g_held_at_start = 0;

void hold(void* block) {
  const long long size = static_cast<long long>(malloc_usable_size(block));
  const long long held = g_held.fetch_add(size) + size;
  if (!g_watching) return;
  long long peak = g_peak_held.load();
  // compare_exchange_weak reloads peak when it fails, so the loop ends once held no longer exceeds
  // the stored peak, whether this thread stored it or another thread stored a larger one.
  while (held > peak && !g_peak_held.compare_exchange_weak(peak, held)) {
  }
}

void* allocate(std::size_t size) {
  // A zero-byte request still gets its own block, but the table records it with size 0, so its
  // release counts no bytes.
  void* block = std::malloc(size == 0 ? 1 : size);
  // This is recorded before the null check, so a request the allocator refuses still counts as the
  // largest.
  if (g_watching && size > g_largest_request) g_largest_request = size;
  if (block == nullptr) throw std::bad_alloc();
  hold(block);
  if (g_watching && g_live_count < kMaxWatched) g_live[g_live_count++] = {block, size};
  return block;
}

void release(void* block) noexcept {
  g_held -= static_cast<long long>(malloc_usable_size(block));
  for (std::size_t i = 0; i < g_live_count; ++i) {
    if (g_live[i].address != block) continue;
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t b = 0; b < g_live[i].size; ++b) g_freed_nonzero += bytes[b] != 0;
    g_freed_bytes += g_live[i].size;
    // The last entry moves into this slot, since order in the table does not matter.
    g_live[i] = g_live[--g_live_count];
    break;
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
// The nothrow forms too, or a block they give (Boost.Filesystem uses them) would reach the delete
// above from another allocator: AddressSanitizer reports that as alloc-dealloc-mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace crypto_test {

allocation_watch_t::allocation_watch_t() {
  g_live_count = g_freed_bytes = g_freed_nonzero = g_largest_request = 0;
  g_held_at_start = g_held.load();
  g_peak_held = g_held_at_start;
  g_watching = true;
}

allocation_watch_t::~allocation_watch_t() {
  // Clearing the table means blocks freed after the watch ends add nothing to the counters.
  g_watching = false;
  g_live_count = 0;
}

std::size_t allocation_watch_t::freed_bytes() const { return g_freed_bytes; }

std::size_t allocation_watch_t::freed_nonzero() const { return g_freed_nonzero; }

std::size_t allocation_watch_t::largest_request() const { return g_largest_request; }

std::size_t allocation_watch_t::peak_bytes() const {
  // For example, with 1000 bytes held at the start, a 40-byte request with 48 usable bytes lifts
  // the peak to 1048, which gives 48.
  return static_cast<std::size_t>(std::max(0LL, g_peak_held.load() - g_held_at_start));
}

}  // namespace crypto_test
