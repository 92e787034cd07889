#pragma once

#include <cstddef>
#include <string>

#include "io/data_buffer.h"
#include "io/io_dev.h"

// Reading and writing a child's standard streams through their devices.
namespace posix {

// Empties `line`, then reads single bytes up to a line feed, a NUL byte or the end of data, dropping
// carriage returns. True only when a character went into `line`: an empty line and the end of data
// both give false.
bool ReadLine(io::IReadOnlyDev& device, std::string& line);

// One read of up to the buffer's size; the buffer shrinks to a shorter count. True when bytes came.
bool ReadIntoBuffer(io::IReadOnlyDev& device, buffers::IDataBuffer& buffer);

// Write all bytes; true when the device took every one of them.
bool WriteBuffer(io::IWriteOnlyDev& device, const buffers::IConstDataBuffer& buffer);
bool WriteBytes(io::IWriteOnlyDev& device, const void* data, size_t size);

}  // namespace posix
