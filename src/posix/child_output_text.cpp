#include "posix/child_output_text.h"

#include <cstring>

namespace posix {

void CChildOutputText::Take(const char* data, std::size_t size) {
  if (m_ended) return;
  const char* end = data + size;
  if (const void* nul = std::memchr(data, '\0', size)) {
    end = static_cast<const char*>(nul);
    m_ended = true;
  }
  m_taken += static_cast<std::size_t>(end - data);
  if (m_bound && m_taken > *m_bound) {
    // Released, not cleared: the memory goes at once.
    std::string().swap(m_text);
    m_passedBound = true;
    m_ended = true;
    return;
  }
  while (data != end) {
    const char* const cr =
        static_cast<const char*>(std::memchr(data, '\r', static_cast<std::size_t>(end - data)));
    const char* const stop = cr != nullptr ? cr : end;
    m_text.append(data, stop);
    data = cr != nullptr ? cr + 1 : end;
  }
}

}  // namespace posix
