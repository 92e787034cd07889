/*
 * Cuts a process's output, handed over in blocks, into trimmed lines. Take first looks for a zero
 * byte, then counts the bytes against the reader's bound, then cuts at line feeds. A line split
 * across blocks, or one that holds carriage returns, waits in m_line until its line feed, End or a
 * zero byte arrives. KeepLine trims each line, logs it when asked and appends it to the reader's
 * output, with a '\n' between lines.
 */
#include "installer/line_gatherer.h"

#include <cstring>

#include "installer/installer_lib_section.h"
#include "logging/log_section.h"

namespace oskelinstaller {
namespace async_proc_runner {

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\n' || c == '\t'; }

}  // namespace

void CLineGatherer::Take(const char* data, size_t size) {
  const char* position = data;
  const char* end = data + size;
  // Bytes after the first zero byte in the block are neither counted nor gathered.
  if (const void* zero = std::memchr(data, '\0', size)) {
    end = static_cast<const char*>(zero);
    m_ended = true;
  }
  m_taken += static_cast<size_t>(end - data);
  // A bound of 0 means no limit. For example, with a bound of 100 and blocks of 60 and 50 bytes,
  // the total reaches 110 and the output is emptied.
  if (m_params.bound != 0 && m_taken > m_params.bound) {
    // Counted before lines are cut and trimmed, so that the line being gathered never holds more
    // either.
    m_params.passedBound = true;
    m_params.output = std::string();
    m_line = std::string();
    m_ended = true;
    return;
  }
  while (position < end) {
    const void* found = std::memchr(position, '\n', static_cast<size_t>(end - position));
    const char* lineFeed = static_cast<const char*>(found);
    const char* pieceEnd = lineFeed != nullptr ? lineFeed : end;
    const bool hasCarriageReturn =
        std::memchr(position, '\r', static_cast<size_t>(pieceEnd - position)) != nullptr;
    if (lineFeed != nullptr && m_line.empty() && !hasCarriageReturn) {
      // The common case: a whole line inside the block, kept without an intermediate copy.
      KeepLine(position, lineFeed);
    } else {
      AppendWithoutCarriageReturns(position, pieceEnd, hasCarriageReturn);
      // The line feed completes the pending line, which may have begun in an earlier block.
      if (lineFeed != nullptr) KeepPendingLine();
    }
    if (lineFeed == nullptr) break;
    position = lineFeed + 1;
  }
  // The piece before a zero byte counts as a last line.
  if (m_ended) KeepPendingLine();
}

void CLineGatherer::End() {
  // After a zero byte the pending line has already been kept, so it is not kept twice.
  if (!m_ended) KeepPendingLine();
}

void CLineGatherer::AppendWithoutCarriageReturns(const char* begin, const char* end, bool hasCarriageReturn) {
  if (!hasCarriageReturn) {
    m_line.append(begin, static_cast<size_t>(end - begin));
    return;
  }
  for (const char* position = begin; position < end; ++position) {
    if (*position != '\r') m_line += *position;
  }
}

void CLineGatherer::KeepPendingLine() {
  KeepLine(m_line.data(), m_line.data() + m_line.size());
  m_line.clear();
}

void CLineGatherer::KeepLine(const char* begin, const char* end) {
  while (begin < end && IsTrimmed(*begin)) ++begin;
  while (end > begin && IsTrimmed(*(end - 1))) --end;
  if (begin == end) return;
  const size_t length = static_cast<size_t>(end - begin);
  if (m_params.logLines) installer_lib_section().info_at(m_params.logDepth, std::string(begin, length));
  // A separator goes only between kept lines, and lines that are empty after trimming add nothing.
  // For example, "a\n\n b \n" gives "a\nb".
  if (!m_params.output.empty()) m_params.output += '\n';
  m_params.output.append(begin, length);
}

}  // namespace async_proc_runner
}  // namespace oskelinstaller
