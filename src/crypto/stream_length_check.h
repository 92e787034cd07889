#pragma once

#include <cstdint>

#include "io/binary_stream.h"

// Length fields of the key formats come from outside (key files, messages): a few forged bytes must
// not make a reader allocate gigabytes before its first short read.
namespace crypto {
namespace detail {

// Which failure a short read of the field's bytes would give, so that a refusal made before the
// read says the same.
enum class length_field_t {
  bytes,  // "Failed to retrieve value from the binary stream: ..."
  text,   // "Failed to retrieve string from the IO device: ..."
};

// Refuses `length` before anything of that size is allocated: above the agent's largest accepted
// blob (BufReaderMaxDataSize, as cnt::CBufReader takes it) with "Invalid length of the binary data
// '<length>'.", then, when the stream reads from memory, above the bytes left there with the message
// of the short read it would end in (bytes left, length). Other devices do not tell what is left: their
// readers grow the target with the bytes that arrive (io::read_exact_bytes).
void check_length_before_reading(io::binary_stream_tt& stream, uint32_t length, length_field_t field);

}  // namespace detail
}  // namespace crypto
