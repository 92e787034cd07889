#pragma once

#include <memory>
#include <vector>

namespace cnt {

// The library's byte array, usually held by boost::shared_ptr and passed between buffers, devices,
// messages and exception blobs. It keeps the layout and growth of a vector (data, end of data, end of
// storage): its size is the used length, its capacity the storage size; growing appends zero bytes,
// shrinking keeps the storage, and a new empty array owns no storage (null data pointer).
// With crypto::sec_allocator_t<char> it is the wiping byte array for secret material.
template <class T, class Alloc = std::allocator<T>>
class array_t : public std::vector<T, Alloc> {
 public:
  using base_type = std::vector<T, Alloc>;
  using base_type::base_type;
};

}  // namespace cnt
