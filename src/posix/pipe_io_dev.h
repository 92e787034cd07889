/*
 * Adapts a pair of pipe pointers to the I/O device interface: read goes to the read pipe, write to
 * the write pipe, and close closes both. Errors, including a missing pipe, come back rethrown with
 * the requested size in the message.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <exception>
#include <string>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/io_dev.h"
#include "posix/pipe.h"
#include "text/number_text.h"

namespace io {

// The device over a child's standard streams: reads from the read pipe, writes into the write pipe.
// Either pipe may be absent (the standard-error device has no write pipe).
template <class TPipePtr>
class TPipeIoDev : public io_dev_t, public closeable_dev_t {
 public:
  TPipeIoDev(const TPipePtr& readPipe, const TPipePtr& writePipe)
      : m_readPipe(readPipe), m_writePipe(writePipe) {}
  ~TPipeIoDev() override = default;

  size_t read(void* buffer, size_t size) override {
    try {
      if (!m_readPipe) throw exc::runtime_exc_t("No pipe read endpoint provided.");
      // The size becomes int64_t for the pipe and the count goes back to size_t; the pipe's count
      // only ever grows from 0, so it is never negative.
      return static_cast<size_t>(m_readPipe->Read(buffer, static_cast<int64_t>(size)));
    } catch (const std::exception& e) {
      // The caught exception is wrapped with the size, e.g. "Data size: [4096].", and rethrown.
      exc::rethrow_with_trace_fmt1("Failed to read from pipe. Data size: [%1].",
                                   util::to_string(static_cast<unsigned long>(size)), e);
    }
  }

  size_t write(const void* data, size_t size) override {
    try {
      if (!m_writePipe) throw exc::runtime_exc_t("No pipe write endpoint provided.");
      return static_cast<size_t>(m_writePipe->Write(data, static_cast<int64_t>(size)));
    } catch (const std::exception& e) {
      exc::rethrow_with_trace_fmt1("Failed to write into pipe. Data size: [%1].",
                                   util::to_string(static_cast<unsigned long>(size)), e);
    }
  }

  void close() override {
    if (m_readPipe) m_readPipe->Close();
    if (m_writePipe) m_writePipe->Close();
  }

 private:
  TPipePtr m_readPipe;
  TPipePtr m_writePipe;
};

}  // namespace io
