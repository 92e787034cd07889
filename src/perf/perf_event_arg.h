#pragma once

#include <boost/variant.hpp>

#include <cstdint>
#include <string>

#include "text/filetime.h"

namespace perf {

// Type codes of an event argument as the payload stores them, one byte before each argument.
enum EPerfArgType : uint8_t {
  EPerfArgInt32 = 0,
  EPerfArgUInt64 = 1,
  EPerfArgBool = 2,
  EPerfArgText = 3,
  EPerfArgFileTime = 4,
};

// An argument as the encoder sees it. The payload pointer is not owned: a copy is valid only while
// the object that owns the bytes lives unchanged.
class CPerfEventArgBase {
 public:
  CPerfEventArgBase(uint64_t size, const void* data, EPerfArgType type);
  virtual ~CPerfEventArgBase() = default;

  uint64_t GetSize() const;
  const void* GetData() const;
  EPerfArgType GetType() const;

 protected:
  void SetPayload(uint64_t size, const void* data);

 private:
  uint64_t m_size;
  const void* m_data;
  EPerfArgType m_type;
};

// An argument that owns its value. The payload points into the object itself, so it is neither
// copied nor moved.
class CPerfEventArg : public CPerfEventArgBase {
 public:
  explicit CPerfEventArg(int value);
  explicit CPerfEventArg(unsigned long value);
  // The payload is the characters and their terminating 0.
  explicit CPerfEventArg(std::string&& value);
  // The payload is the 64-bit tick count in host byte order.
  explicit CPerfEventArg(const util::filetime_t& value);

  CPerfEventArg(const CPerfEventArg&) = delete;
  CPerfEventArg& operator=(const CPerfEventArg&) = delete;

 private:
  boost::variant<int32_t, unsigned long, std::string, util::filetime_t> m_value;
  // A file time keeps two 32-bit halves, low first, which are the 64-bit count's bytes only on a
  // little-endian host; the payload is this count.
  uint64_t m_ticks;
};

}  // namespace perf
