#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/byte_array.h"
#include "perf/perf_record_header.h"
#include "text/filetime.h"

namespace perf {

// One performance log record decoded: the header's values and every argument of the payload,
// addressed by its position among the arguments (0 for the first). The type at an index tells which
// map holds the value; each index is in exactly one map. Decoding never fails as a whole: at a value
// cut short or an unknown type code it stops, keeps the arguments before it and logs
// "Failed to parse event arguments, argument id '%1', tick '%2'." (the event id and the time).
class CPerfEvent {
 public:
  CPerfEvent(const SPerfRecordHeader& header, const cnt::array_t<char>& payload);

  // The record's time, called the tick in messages.
  uint64_t GetTime() const { return m_time; }
  int32_t GetId() const { return m_id; }
  int32_t GetThreadId() const { return m_thread_id; }
  size_t GetArgCount() const { return m_arg_types.size(); }

  // The type code (perf::EPerfArgType) at the index; an index past the end throws
  // "Invalid argument ID '%1', total arguments number '%2'.".
  uint8_t GetArgType(size_t index) const;
  // Each throws "Invalid argument id '%1', arg type '%2', event id '%3'." when the index holds no
  // argument of its type ("astr", "time", "bool", "int", "file size").
  std::string GetText(size_t index) const;
  util::filetime_t GetFileTime(size_t index) const;
  bool GetBool(size_t index) const;
  int32_t GetInt32(size_t index) const;
  uint64_t GetUInt64(size_t index) const;

 private:
  template <typename T>
  const T& Find(const std::map<size_t, T>& values, size_t index, const char* type) const;

  uint64_t m_time;
  int32_t m_id;
  int32_t m_thread_id;
  std::vector<uint8_t> m_arg_types;
  std::map<size_t, std::string> m_texts;
  std::map<size_t, util::filetime_t> m_file_times;
  std::map<size_t, int32_t> m_int32_values;
  std::map<size_t, uint64_t> m_uint64_values;
  std::map<size_t, bool> m_bool_values;
};

}  // namespace perf
