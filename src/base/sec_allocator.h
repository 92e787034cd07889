#pragma once

#include <cstddef>
#include <memory>

#include "base/secure_zero_memory.h"

namespace crypto {

// Allocator of the wiping byte arrays that hold secret material. Releasing a block first overwrites
// all of it with zero bytes (its allocated size, not only the part a container used), so a secret
// never stays behind in freed memory, also when a growing container moves to a larger block.
template <class T>
class sec_allocator_t {
 public:
  using value_type = T;

  sec_allocator_t() noexcept = default;
  template <class U>
  sec_allocator_t(const sec_allocator_t<U>&) noexcept {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }

  void deallocate(T* block, std::size_t count) noexcept {
    if (block == nullptr) return;
    posix::secure_zero_memory(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
};

// Stateless: any instance may free what another one allocated.
template <class T, class U>
bool operator==(const sec_allocator_t<T>&, const sec_allocator_t<U>&) noexcept {
  return true;
}
template <class T, class U>
bool operator!=(const sec_allocator_t<T>&, const sec_allocator_t<U>&) noexcept {
  return false;
}

}  // namespace crypto
