#include "base/secure_zero_memory.h"

#include <string.h>

namespace posix {

void secure_zero_memory(void* buffer, std::size_t length) {
  // A plain memset right before free() is a dead store the compiler may drop; explicit_bzero is never
  // dropped and runs at memset's speed, where a volatile byte loop is several times slower on every
  // release of a wiping buffer. A null buffer of length 0 is allowed here but not by the C library.
  if (length == 0) return;
  explicit_bzero(buffer, length);
}

}  // namespace posix
