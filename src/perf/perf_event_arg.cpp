/*
 * Builds event arguments that own their value and expose it as a raw payload for the encoder: each
 * constructor stores the value, then points the base's size and pointer at bytes held inside the
 * object itself.
 */
#include "perf/perf_event_arg.h"

namespace perf {

CPerfEventArgBase::CPerfEventArgBase(uint64_t size, const void* data, EPerfArgType type)
    : m_size(size), m_data(data), m_type(type) {}

uint64_t CPerfEventArgBase::GetSize() const { return m_size; }

const void* CPerfEventArgBase::GetData() const { return m_data; }

EPerfArgType CPerfEventArgBase::GetType() const { return m_type; }

void CPerfEventArgBase::SetPayload(uint64_t size, const void* data) {
  m_size = size;
  m_data = data;
}

CPerfEventArg::CPerfEventArg(int value)
    : CPerfEventArgBase(0, nullptr, EPerfArgInt32), m_value(int32_t(value)), m_ticks(0) {
  // The base is constructed before m_value exists, so the base starts empty and the payload is set
  // here, pointing into the variant.
  SetPayload(sizeof(int32_t), &boost::get<int32_t>(m_value));
}

CPerfEventArg::CPerfEventArg(unsigned long value)
    : CPerfEventArgBase(0, nullptr, EPerfArgUInt64), m_value(value), m_ticks(0) {
  SetPayload(sizeof(unsigned long), &boost::get<unsigned long>(m_value));
}

CPerfEventArg::CPerfEventArg(std::string&& value)
    : CPerfEventArgBase(0, nullptr, EPerfArgText), m_value(std::move(value)), m_ticks(0) {
  const std::string& text = boost::get<std::string>(m_value);
  SetPayload(text.size() + 1, text.c_str());
}

CPerfEventArg::CPerfEventArg(const util::filetime_t& value)
    : CPerfEventArgBase(0, nullptr, EPerfArgFileTime), m_value(value), m_ticks(value.ticks()) {
  // The payload points at m_ticks rather than at the variant, so the encoder reads a plain 64-bit
  // count.
  SetPayload(sizeof(m_ticks), &m_ticks);
}

}  // namespace perf
