#pragma once

#include <cstddef>
#include <string>

#include "installer/async_proc_runner.h"

namespace oskelinstaller {
namespace async_proc_runner {

// Cuts a stream into lines as the reader hands it over block by block: carriage returns dropped, a
// line feed ends a line, a zero byte ends the text. Each kept line is trimmed, logged when asked and
// appended to the reader's output (see CReaderParams::output), until the text passes the reader's
// bound.
class CLineGatherer {
 public:
  explicit CLineGatherer(CReaderParams& params) : m_params(params), m_ended(false), m_taken(0) {}

  // Whether a zero byte or the bound has ended the text; what follows is not gathered.
  bool Ended() const { return m_ended; }

  // One block of the stream, of any size; a line may run over several blocks.
  void Take(const char* data, size_t size);
  // The end of data: a last line without a line feed still counts.
  void End();

 private:
  void AppendWithoutCarriageReturns(const char* begin, const char* end, bool hasCarriageReturn);
  void KeepPendingLine();
  // Trims the line; a line with something left is logged when asked and joins the output.
  void KeepLine(const char* begin, const char* end);

  CReaderParams& m_params;
  std::string m_line;
  bool m_ended;
  // Bytes of the text taken so far.
  size_t m_taken;
};

}  // namespace async_proc_runner
}  // namespace oskelinstaller
