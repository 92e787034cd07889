/*
 * Out-of-line throwers for the memory device and stream templates, so the exception text and its
 * construction live here once rather than in each template instance.
 */
#include "io/mem_dev.h"

#include "exc/runtime_exc.h"
#include "io/mem_stream.h"

namespace io {
namespace detail {

void throw_seek_out_of_buffer(uint64_t size, uint64_t offset, uint64_t requested) {
  throw exc::runtime_exc_t(
      "Failed to seek memory stream pointer : out of the buffer (buffer size '%1', current offset '%2', seek "
      "offset "
      "'%3').",
      size, offset, requested);
}

// Same text as the seek failure, except that the third value is the skip length, printed as "seek
// size".
void throw_skip_out_of_buffer(uint64_t size, uint64_t offset, uint64_t requested) {
  throw exc::runtime_exc_t(
      "Failed to seek memory stream pointer : out of the buffer (buffer size '%1', current offset '%2', seek "
      "size "
      "'%3').",
      size, offset, requested);
}

void throw_not_a_mem_dev() {
  throw exc::runtime_exc_t("Failed to cast binary stream device to memory RW device object.");
}

}  // namespace detail
}  // namespace io
