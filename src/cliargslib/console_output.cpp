/*
 * Writes one line to a stream and reports a lost write or flush as an exception.
 */
#include "cliargslib/console_output.h"

#include "exc/runtime_exc.h"

namespace cliargslib {

void WriteLineOrThrow(std::ostream& stream, const std::string& text, const char* streamName) {
  stream << text << '\n';
  stream.flush();
  if (!stream) {
    stream.clear();
    throw exc::runtime_exc_t("Failed to write to %1.", std::string(streamName));
  }
}

}  // namespace cliargslib
