#pragma once

#include <cstddef>

namespace posix {

// Sets `length` bytes from `buffer` to zero; a length of 0 writes nothing. Meant for secrets about to
// be freed: the stores cannot be optimised away although nothing reads the bytes afterwards.
void secure_zero_memory(void* buffer, std::size_t length);

}  // namespace posix
