#pragma once

#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "perf/perf_record_header.h"
#include "support/read_file.h"

// What the performance tests share: reading a written log back record by record (independently of the
// library's own reader), building expected payloads byte by byte, and scopes for the working directory
// and the time zone.
namespace perf_test {

struct record_t {
  perf::SPerfRecordHeader header;
  std::string payload;
};

// Every record of the file; throws when the file does not end exactly after a whole record.
inline std::vector<record_t> read_records(const std::string& path) {
  const std::string bytes = read_file(path);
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

// Payload pieces of the argument encoding: a type byte and the value's bytes.
inline std::string arg_int32(int32_t value) { return bytes({0}) + raw(value); }
inline std::string arg_uint64(uint64_t value) { return bytes({1}) + raw(value); }
inline std::string arg_bool(int32_t value) { return bytes({2}) + raw(value); }
inline std::string arg_text(const std::string& text) { return bytes({3}) + text + std::string(1, '\0'); }
inline std::string arg_file_time(uint64_t ticks) { return bytes({4}) + raw(ticks); }

// A synthetic log: records with chosen times, ids, threads and payloads, laid out as the writer does.
class log_builder_t {
 public:
  log_builder_t& add(uint64_t time, int32_t id, uint32_t thread, const std::string& payload = std::string()) {
    perf::SPerfRecordHeader header;
    header.time = time;
    header.id = id;
    header.length = static_cast<uint32_t>(payload.size());
    header.thread = thread;
    return add_raw(header, payload);
  }
  // The header as given, whatever its length says.
  log_builder_t& add_raw(const perf::SPerfRecordHeader& header, const std::string& payload) {
    char encoded[perf::kPerfRecordHeaderSize];
    perf::EncodeRecordHeader(header, encoded);
    bytes_.append(encoded, sizeof(encoded));
    bytes_ += payload;
    return *this;
  }
  log_builder_t& append(const log_builder_t& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  void write_to(const std::string& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes_;
  }

 private:
  std::string bytes_;
};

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
