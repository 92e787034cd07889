/*
 * Helpers that move text and bytes through a child's stream devices, each reporting success as a
 * bool instead of throwing.
 */
#include "posix/child_stream_io.h"

namespace posix {

bool ReadLine(io::IReadOnlyDev& device, std::string& line) {
  line.clear();
  char c = 0;
  // Bytes are read one at a time, so nothing after the line's end is taken from the device.
  while (device.read(&c, 1) == 1) {
    if (c == '\n' || c == '\0') break;
    if (c != '\r') line += c;
  }
  return !line.empty();
}

bool ReadIntoBuffer(io::IReadOnlyDev& device, buffers::IDataBuffer& buffer) {
  const size_t count = device.read(buffer.data(), buffer.size());
  // A count of 0 leaves an empty buffer.
  if (count < buffer.size()) buffer.resize(count);
  return count > 0;
}

bool WriteBuffer(io::IWriteOnlyDev& device, const buffers::IConstDataBuffer& buffer) {
  return WriteBytes(device, buffer.data(), buffer.size());
}

bool WriteBytes(io::IWriteOnlyDev& device, const void* data, size_t size) {
  const char* position = static_cast<const char*>(data);
  size_t remaining = size;
  while (remaining > 0) {
    const size_t written = device.write(position, remaining);
    // A zero write stops the loop rather than spinning; a count above what was asked is treated as
    // failure too, which keeps `remaining` from wrapping.
    if (written == 0 || written > remaining) break;
    position += written;
    remaining -= written;
  }
  // An empty request gives true without any write.
  return remaining == 0;
}

}  // namespace posix
