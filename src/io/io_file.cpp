/*
 * Moves a whole file through IIoFile's own Write, Read and GetSize in 1024-byte chunks, wrapping
 * any std::exception with a trace entry naming IIoFile.
 */
#include "io/io_file.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace {

const size_t kChunkSize = 1024;

}  // namespace

void IIoFile::WriteAllFile(const std::string& data) {
  try {
    // A 2500-byte text goes out as chunks of 1024, 1024 and 452 bytes; an empty text writes
    // nothing.
    for (size_t offset = 0; offset < data.size(); offset += kChunkSize) {
      Write(std::min(kChunkSize, data.size() - offset), data.data() + offset);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to write all file.", "IIoFile", e);
  }
}

size_t IIoFile::ReadAllFile(char* buffer, size_t size, bool zero_tail) {
  size_t total = 0;
  try {
    const uint64_t file_size = GetSize();
    // Checked against the size known before reading; the loop below still guards against a file
    // that grew meanwhile.
    if (size < file_size) {
      throw exc::runtime_exc_t("Size of buffer [%1] less than file size [%2]", size, file_size);
    }
    // Each Read lands in this stack chunk first, so the overflow check runs before any byte is
    // copied into the caller's buffer.
    char chunk[kChunkSize];
    for (;;) {
      const size_t count = Read(chunk, sizeof(chunk));
      if (count == 0) break;
      if (total + count > size) {
        throw exc::runtime_exc_t("The size of the data read [%1] has exceeded the buffer size [%2]",
                                 total + count, size);
      }
      std::memcpy(buffer + total, chunk, count);
      total += count;
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to read all file into buffer.", "IIoFile", e);
  }
  // With a 100-byte buffer and a 60-byte file, bytes 60 to 99 are zeroed.
  if (zero_tail && total < size) std::memset(buffer + total, 0, size - total);
  return total;
}

void IIoFile::ReadAllFile(std::string& text) {
  try {
    text.clear();
    text.resize(GetSize(), '\0');
    // No zero tail is asked for: resize has already filled the string with zero characters.
    ReadAllFile(&text[0], text.size(), false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to read all file into string.", "IIoFile", e);
  }
}
