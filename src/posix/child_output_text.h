#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace posix {

// The text that a reader gathers from one output stream of a child, as the pipe hands it over block
// by block: carriage returns dropped, ended by the first NUL byte. Under a bound, a text (the stream
// up to that NUL byte, carriage returns counted) longer than the bound is not gathered at all, so
// that no more than the bound is ever held whatever the child prints.
class CChildOutputText {
 public:
  explicit CChildOutputText(const std::optional<std::size_t>& bound) : m_bound(bound) {}

  // One block of the stream, of any size; nothing once the text has ended.
  void Take(const char* data, std::size_t size);
  // Whether a NUL byte or the bound has ended the text: the rest of the stream is not gathered.
  bool Ended() const { return m_ended; }
  bool PassedBound() const { return m_passedBound; }
  // The text gathered, moved out; empty when it passed the bound.
  std::string Release() { return std::move(m_text); }

 private:
  std::optional<std::size_t> m_bound;
  std::string m_text;
  // Bytes of the text taken so far, carriage returns included.
  std::size_t m_taken = 0;
  bool m_ended = false;
  bool m_passedBound = false;
};

// What a run says of a stream ("standard output", "standard error") of `command` that passed `bound`.
std::string PassedBoundText(const std::string& stream, const std::string& command, std::size_t bound);

}  // namespace posix
