#include "base/secure_zero_memory.h"

namespace posix {

void secure_zero_memory(void* buffer, std::size_t length) {
  // Volatile stores: a plain memset right before free() is a dead store the compiler may drop.
  volatile unsigned char* byte = static_cast<volatile unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i) byte[i] = 0;
}

}  // namespace posix
