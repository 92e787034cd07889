/*
 * Gathers a child's output stream block by block. Take stops at the first NUL byte, counts bytes
 * toward the optional bound and drops carriage returns. A text that grows past the bound is thrown
 * away at once.
 */
#include "posix/child_output_text.h"

#include <cstring>

#include "text/format_text.h"
#include "text/number_text.h"

namespace posix {

void CChildOutputText::Take(const char* data, std::size_t size) {
  if (m_ended) return;
  const char* end = data + size;
  if (const void* nul = std::memchr(data, '\0', size)) {
    end = static_cast<const char*>(nul);
    m_ended = true;
  }
  // Counted before carriage returns are dropped: "ab\r\n" adds 4 here but only "ab\n" to the text.
  m_taken += static_cast<std::size_t>(end - data);
  // With bound 10 and blocks of 6 and 6 bytes, the second block brings the count to 12, and all
  // text is released.
  if (m_bound && m_taken > *m_bound) {
    // Released, not cleared: the memory goes at once.
    std::string().swap(m_text);
    m_passedBound = true;
    m_ended = true;
    return;
  }
  // Copies the pieces between carriage returns, so each block is appended without the '\r' bytes.
  while (data != end) {
    const char* const cr =
        static_cast<const char*>(std::memchr(data, '\r', static_cast<std::size_t>(end - data)));
    const char* const stop = cr != nullptr ? cr : end;
    m_text.append(data, stop);
    data = cr != nullptr ? cr + 1 : end;
  }
}

std::string PassedBoundText(const std::string& stream, const std::string& command, std::size_t bound) {
  return util::format_text("The %1 of command [%2] is longer than [%3] bytes.", stream, command,
                           util::to_string(bound));
}

}  // namespace posix
