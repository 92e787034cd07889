#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <string>

#include "io/io_dev.h"

namespace io {

// A device over a shell command started with popen: in read mode it reads the command's standard
// output, in write mode it writes the command's standard input. The command line goes to the shell as
// one text; there is no argument vector, no environment control and no capture of standard error.
class process_stream : public io_dev_t {
 public:
  static boost::shared_ptr<process_stream> open_for_read(const std::string& command);
  static boost::shared_ptr<process_stream> open_for_write(const std::string& command);

  process_stream(FILE* stream, bool read_mode);
  // Closes a pipe that close() has not closed, dropping the command's status.
  ~process_stream() override;

  // Exactly `length` bytes or an exception; bytes of a short read are lost with it.
  size_t read(void* buffer, size_t length) override;
  // Exactly `length` bytes or an exception.
  size_t write(const void* data, size_t length) override;
  // One line of the output without its trailing carriage returns and line feeds. False, with an
  // empty line, only when nothing at all was left to read.
  bool readLine(std::string& line);
  void flush();
  // The command's wait status from pclose (-1 when pclose fails); 0 for a stream without a handle.
  int close();

 private:
  bool m_read_mode;
  FILE* m_stream;
  bool m_closed;
};

typedef boost::shared_ptr<process_stream> process_stream_ptr_t;

}  // namespace io
