#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/log_file.h"

namespace logging_test {

// A receiver that keeps every record in memory and can be told to fail. While other threads may still
// log (a thread under test, a Ctrl-C thread), read the records through `snapshot()`, which copies them
// under the lock that `write` takes; the members may be used directly only when no other thread logs.
class memory_receiver_t : public logging::receiver::log_file_t {
 public:
  explicit memory_receiver_t(const std::string& path = "") : log_file_t(path) {}

  void write(const std::string& text) override {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (++writes == fail_at_write) {
      throw std::runtime_error("receiver write failed");
    }
    if (fail_writes > 0) {
      --fail_writes;
      throw std::runtime_error("receiver write failed");
    }
    records.push_back(text);
  }
  std::string path() const override { return m_path; }
  std::string terminator() const override { return "\n"; }
  uint64_t size() const override {
    ++size_calls;
    if (fail_size) {
      throw std::runtime_error("size failed");
    }
    return 0;
  }
  void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {}

  std::vector<std::string> snapshot() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return records;
  }

  std::vector<std::string> records;
  int writes = 0;
  // The write with this number (from 1) fails; 0: none.
  int fail_at_write = 0;
  // So many of the next writes fail.
  int fail_writes = 0;
  bool fail_size = false;
  mutable int size_calls = 0;

 private:
  mutable std::mutex m_lock;
};

std::vector<std::string> split_lines(const std::string& text);

// A log line without its time stamp and thread column: the prefix, the tag and the text.
std::string body(const std::string& line);
std::vector<std::string> bodies(const std::vector<std::string>& lines);

// Every line of every record, time stamp and thread column removed; safe while other threads log.
std::vector<std::string> record_bodies(const memory_receiver_t& receiver);

}  // namespace logging_test
