#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/io_dev.h"

namespace io_test {

// A device that records every call. A write takes at most `take_per_write` bytes (all when 0) and
// no more than is left of `budget`; reads hand out `input`.
class recording_dev_t : public io::io_dev_t, public io::closeable_dev_t {
 public:
  size_t write(const void* data, size_t size) override {
    size_t taken = take_per_write == 0 ? size : std::min(size, take_per_write);
    taken = std::min(taken, budget);
    budget -= taken;
    writes.emplace_back(static_cast<const char*>(data), taken);
    events.push_back("write " + std::to_string(taken));
    return taken;
  }
  size_t read(void* buffer, size_t size) override {
    const size_t n =
        std::min({size, input.size() - read_position, take_per_read == 0 ? size : take_per_read});
    std::memcpy(buffer, input.data() + read_position, n);
    read_position += n;
    events.push_back("read " + std::to_string(n));
    return n;
  }
  void close() override { events.push_back("close"); }

  std::string written() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
  std::vector<size_t> write_sizes() const {
    std::vector<size_t> sizes;
    for (const auto& w : writes) sizes.push_back(w.size());
    return sizes;
  }

  std::vector<std::string> writes;
  std::vector<std::string> events;
  size_t take_per_write = 0;
  size_t take_per_read = 0;
  size_t budget = SIZE_MAX;
  std::string input;
  size_t read_position = 0;
};

}  // namespace io_test
