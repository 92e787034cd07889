#pragma once

#include "base/byte_array.h"
#include "base/sec_allocator.h"

namespace crypto {

// The byte array that holds key material: its storage is overwritten with zero bytes before it is
// freed.
using wiping_array_t = cnt::array_t<char, sec_allocator_t<char>>;

}  // namespace crypto
