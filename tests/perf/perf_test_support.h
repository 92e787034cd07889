#pragma once

#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "perf/perf_record_header.h"

// What the performance tests share: reading a written log back record by record (independently of the
// library's own reader), building expected payloads byte by byte, and scopes for the working directory
// and the time zone.
namespace perf_test {

struct record_t {
  perf::SPerfRecordHeader header;
  std::string payload;
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every record of the file; throws when the file does not end exactly after a whole record.
inline std::vector<record_t> read_records(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::vector<record_t> records;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < perf::kPerfRecordHeaderSize) throw std::runtime_error("cut header");
    record_t record;
    record.header = perf::DecodeRecordHeader(bytes.data() + at);
    at += perf::kPerfRecordHeaderSize;
    if (bytes.size() - at < record.header.length) throw std::runtime_error("cut payload");
    record.payload = bytes.substr(at, record.header.length);
    at += record.header.length;
    records.push_back(record);
  }
  return records;
}

// Bytes written as numbers: bytes({0x00, 0x07}).
inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

template <typename T>
std::string raw(T value) {
  std::string out(sizeof(value), '\0');
  std::memcpy(&out[0], &value, sizeof(value));
  return out;
}

inline std::string hex(const std::string& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : data) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

inline bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

class scoped_cwd_t {
 public:
  explicit scoped_cwd_t(const std::string& directory) : old_(boost::filesystem::current_path()) {
    boost::filesystem::current_path(directory);
  }
  ~scoped_cwd_t() { boost::filesystem::current_path(old_); }
  scoped_cwd_t(const scoped_cwd_t&) = delete;
  scoped_cwd_t& operator=(const scoped_cwd_t&) = delete;

 private:
  boost::filesystem::path old_;
};

// Runs the rest of a scope in another time zone and puts the old one back.
class scoped_tz_t {
 public:
  explicit scoped_tz_t(const char* zone) {
    const char* old = ::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~scoped_tz_t() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  scoped_tz_t(const scoped_tz_t&) = delete;
  scoped_tz_t& operator=(const scoped_tz_t&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace perf_test
