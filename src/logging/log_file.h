#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {
class zip_writer_t;
}  // namespace util

namespace logging {
namespace receiver {

// Where the process log puts its formatted records. The process log calls a receiver only while it
// holds its own lock, so receivers take no lock of their own.
class log_file_t {
 public:
  virtual ~log_file_t() = default;

  // One formatted record: all its lines with their terminators.
  virtual void write(const std::string& text) = 0;
  // Several records in order; a receiver that can writes them in one go. `written` counts the records
  // written whole. A failure raises with `written` at the record where it happened, which is lost as
  // after a failing `write`; the records after it are not written. By default one `write` each.
  virtual void write_records(const std::string* records, std::size_t count, std::size_t& written) {
    for (written = 0; written < count; ++written) write(records[written]);
  }
  // The path of the file actually written; "" for a receiver without one.
  virtual std::string path() const = 0;
  // The line terminator the process log must use.
  virtual std::string terminator() const = 0;
  // The current size in bytes; 0 for a receiver without a size.
  virtual uint64_t size() const = 0;
  // Moves the whole content into the writer and empties the receiver.
  virtual void compress_to(const boost::shared_ptr<util::zip_writer_t>& writer) = 0;

 protected:
  explicit log_file_t(const std::string& path) : m_sync(false), m_path(path), m_terminator("\n") {}

  // When set, every written record is flushed to disk; no receiver of the system sets it.
  bool m_sync;
  std::string m_path;
  std::string m_terminator;
};

}  // namespace receiver
}  // namespace logging
