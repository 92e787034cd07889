#pragma once

#include <ostream>
#include <string>

namespace cliargslib {

// Writes the text and a line end, flushes, and throws exc::runtime_exc_t when the stream could not
// take it (a closed or full standard output), so that output lost is never taken for output given.
// The stream's error state is cleared again for later writes.
void WriteLineOrThrow(std::ostream& stream, const std::string& text, const char* streamName);

}  // namespace cliargslib
