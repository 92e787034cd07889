/*
 * Decodes one performance record into typed arguments. The constructor walks the payload as a
 * sequence of type byte plus value, storing each value in its type's map under the argument's
 * overall position. The typed getters look that position up in the matching map and throw when it
 * holds nothing of that type.
 */
#include "perf/perf_event.h"

#include <exception>

#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "perf/buffer_read_stream.h"
#include "perf/perf_event_arg.h"
#include "text/number_text.h"

namespace perf {

CPerfEvent::CPerfEvent(const SPerfRecordHeader& header, const cnt::array_t<char>& payload)
    : m_time(header.time), m_id(header.id), m_thread_id(static_cast<int32_t>(header.thread)) {
  CBufferReadStream stream(payload.data(), payload.size());
  try {
    while (!stream.IsEnd()) {
      // The index is the count of arguments already parsed, so indices run across all types. An
      // int followed by a text stores the int at 0 and the text at 1, and GetText(0) throws.
      const size_t index = m_arg_types.size();
      const uint8_t type = stream.ReadByte();
      switch (type) {
        case EPerfArgInt32:
          m_int32_values[index] = stream.ReadInt32();
          break;
        case EPerfArgUInt64:
          m_uint64_values[index] = stream.ReadInt64();
          break;
        case EPerfArgBool:
          m_bool_values[index] = stream.ReadInt32() != 0;
          break;
        case EPerfArgText:
          m_texts[index] = stream.ReadString();
          break;
        case EPerfArgFileTime:
          m_file_times[index] = stream.ReadFileTime();
          break;
        default:
          throw exc::runtime_exc_t("Unknown argument type '%1', tick '%2'.", util::to_string(unsigned(type)),
                                   util::to_string(m_time));
      }
      // Recorded only after the value is read, so a failed read is not listed among the argument
      // types.
      m_arg_types.push_back(type);
    }
  } catch (const std::exception& e) {
    // A parse failure is logged rather than thrown, and the event keeps the arguments parsed
    // before it.
    logging::default_section().error_with_exception_fmt2(
        "Failed to parse event arguments, argument id '%1', tick '%2'.", util::to_string(m_id),
        util::to_string(m_time), e);
  }
}

uint8_t CPerfEvent::GetArgType(size_t index) const {
  if (index >= m_arg_types.size()) {
    throw exc::runtime_exc_t("Invalid argument ID '%1', total arguments number '%2'.", util::to_string(index),
                             util::to_string(m_arg_types.size()));
  }
  return m_arg_types[index];
}

template <typename T>
const T& CPerfEvent::Find(const std::map<size_t, T>& values, size_t index, const char* type) const {
  // find rather than operator[], so a missing key throws instead of inserting a default value.
  const auto found = values.find(index);
  if (found == values.end()) {
    throw exc::runtime_exc_t("Invalid argument id '%1', arg type '%2', event id '%3'.",
                             util::to_string(index), type, util::to_string(m_id));
  }
  return found->second;
}

std::string CPerfEvent::GetText(size_t index) const { return Find(m_texts, index, "astr"); }

util::filetime_t CPerfEvent::GetFileTime(size_t index) const { return Find(m_file_times, index, "time"); }

bool CPerfEvent::GetBool(size_t index) const { return Find(m_bool_values, index, "bool"); }

int32_t CPerfEvent::GetInt32(size_t index) const { return Find(m_int32_values, index, "int"); }

uint64_t CPerfEvent::GetUInt64(size_t index) const { return Find(m_uint64_values, index, "file size"); }

}  // namespace perf
