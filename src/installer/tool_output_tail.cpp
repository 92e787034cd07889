/*
 * Trims long tool output to a marked tail, moving the cut forward to a line start or a character
 * boundary.
 */
#include "installer/tool_output_tail.h"

#include "text/format_text.h"
#include "text/number_text.h"

namespace oskelinstaller {

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string ToolOutputTail(const std::string& output) {
  if (output.size() <= kToolOutputTailBytes) return output;
  std::size_t start = output.size() - kToolOutputTailBytes;
  // start is at least 1 here; a line feed just before it means the tail already begins a line.
  if (output[start - 1] != '\n') {
    const std::size_t lineFeed = output.find('\n', start);
    if (lineFeed != std::string::npos && lineFeed + 1 < output.size()) {
      start = lineFeed + 1;
    } else {
      // A character has at most three continuation bytes; more are not UTF-8 anyway.
      for (int skipped = 0; skipped < 3 && IsUtf8Continuation(output[start]); ++skipped) ++start;
    }
  }
  // E.g. 100000 bytes in one line: start is 34464, plus up to 3 continuation bytes.
  return util::format_text("[... %1 bytes cut ...] ", util::to_string_grouped(start)) + output.substr(start);
}

}  // namespace oskelinstaller
