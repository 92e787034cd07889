#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "io/binary_stream.h"
#include "io/message/serialization_stream.h"
#include "text/guid.h"

// The typed values of a generic message. Each item writes a compact form into the message header
// (through CSerializationStream) and the same bytes on the binary stream over a device; numbers are
// in the host's byte order.
//
//   code  class    compact form              code  class    compact form
//    1    Blob     uint32 length + bytes      9    UInt64   8 bytes
//    2    Int8     1 byte                    10    Float32  4 bytes
//    3    UInt8    1 byte                    11    Float64  8 bytes
//    4    Int16    2 bytes                   12    String   int32 length + bytes
//    5    UInt16   2 bytes                   13    WString  int32 count + 16-bit units
//    6    Int32    4 bytes                   14    Guid     16 bytes, Windows layout
//    7    UInt32   4 bytes                   15    Boolean  1 byte, 0 or 1
//    8    Int64    8 bytes                   16    Time     8 bytes, opaque
//
// Every transfer on the binary stream is exact: a device that moves fewer bytes than asked fails the
// read or write instead of leaving stale or missing bytes behind.
namespace io {
namespace message {

enum EMessageDataType : unsigned char {
  MessageDataType_Blob = 1,
  MessageDataType_Int8 = 2,
  MessageDataType_UInt8 = 3,
  MessageDataType_Int16 = 4,
  MessageDataType_UInt16 = 5,
  MessageDataType_Int32 = 6,
  MessageDataType_UInt32 = 7,
  MessageDataType_Int64 = 8,
  MessageDataType_UInt64 = 9,
  MessageDataType_Float32 = 10,
  MessageDataType_Float64 = 11,
  MessageDataType_String = 12,
  MessageDataType_WString = 13,
  MessageDataType_Guid = 14,
  MessageDataType_Boolean = 15,
  MessageDataType_Time = 16,
};

class IMessageData {
 public:
  virtual ~IMessageData() = default;
  virtual EMessageDataType GetType() const = 0;
  virtual uint32_t GetSerializedSize() const = 0;
  virtual void Write(CSerializationStream& stream) const = 0;
  virtual void Read(CSerializationStream& stream) = 0;
  virtual void Write(binary_stream_base_t& stream) const = 0;
  virtual void Read(binary_stream_base_t& stream) = 0;
  virtual std::string ToString() const = 0;
};

namespace detail {

// Refuses a length that a peer sent before anything is sized by it: above the agent option
// BufReaderMaxDataSize with "Invalid length of the binary data '%1'.", and, when the stream reads a
// memory device, above the bytes left there with the stream's short-read message. On other devices
// the readers grow their target with the bytes that arrive (io::read_exact_bytes, Blob::ReceiveBytes).
void check_received_length(binary_stream_base_t& stream, uint64_t length);

std::string numeric_text(char value);
std::string numeric_text(unsigned char value);
std::string numeric_text(short value);
std::string numeric_text(unsigned short value);
std::string numeric_text(int value);
std::string numeric_text(unsigned int value);
std::string numeric_text(long value);
std::string numeric_text(unsigned long value);
std::string numeric_text(float value);
std::string numeric_text(double value);
std::string numeric_text(bool value);

// Time is an opaque 64-bit value: 16 lower-case hex digits.
std::string time_text(unsigned long value);

const char* type_prefix(EMessageDataType type);

}  // namespace detail

// A fixed-width value of `Width` bytes. Boolean writes 0 or 1 and reads any non-zero byte as true.
template <class Derived, EMessageDataType Type, class Value, class Stored, int Width>
class CMessageDataNumeric : public IMessageData {
  static_assert(sizeof(Stored) == Width, "the compact form is the stored value's bytes");

 public:
  CMessageDataNumeric() = default;
  explicit CMessageDataNumeric(Value value) : m_value(value) {}
  CMessageDataNumeric(const CMessageDataNumeric& other) = default;

  Value GetValue() const { return m_value; }
  void SetValue(Value value) { m_value = value; }

  static boost::shared_ptr<IMessageData> CreateDefault() { return boost::make_shared<Derived>(); }

  EMessageDataType GetType() const override { return Type; }
  uint32_t GetSerializedSize() const override { return Width; }
  void Write(CSerializationStream& stream) const override { stream.Write(&m_value, Width); }
  void Read(CSerializationStream& stream) override {
    unsigned char raw[Width];
    stream.Read(raw, Width);
    Store(raw);
  }
  void Write(binary_stream_base_t& stream) const override { stream.write_exact(&m_value, Width); }
  void Read(binary_stream_base_t& stream) override {
    unsigned char raw[Width];
    stream.read_exact(raw, Width);
    Store(raw);
  }
  std::string ToString() const override {
    if constexpr (Type == MessageDataType_Time) {
      return std::string(detail::type_prefix(Type)) + detail::time_text(m_value);
    } else {
      return std::string(detail::type_prefix(Type)) + detail::numeric_text(m_value);
    }
  }

 private:
  // The bytes as read; a bool's byte is taken as a byte, so any non-zero value is true.
  void Store(const unsigned char (&raw)[Width]) {
    if constexpr (std::is_same<Stored, bool>::value) {
      m_value = raw[0] != 0;
    } else {
      std::memcpy(&m_value, raw, Width);
    }
  }

  Stored m_value{};
};

#define OSKEL_MESSAGE_NUMERIC(Name, Code, Type)                                   \
  class Name : public CMessageDataNumeric<Name, Code, Type, Type, sizeof(Type)> { \
   public:                                                                        \
    using CMessageDataNumeric::CMessageDataNumeric;                               \
  };

OSKEL_MESSAGE_NUMERIC(Int8, MessageDataType_Int8, char)
OSKEL_MESSAGE_NUMERIC(UInt8, MessageDataType_UInt8, unsigned char)
OSKEL_MESSAGE_NUMERIC(Int16, MessageDataType_Int16, short)
OSKEL_MESSAGE_NUMERIC(UInt16, MessageDataType_UInt16, unsigned short)
OSKEL_MESSAGE_NUMERIC(Int32, MessageDataType_Int32, int)
OSKEL_MESSAGE_NUMERIC(Int64, MessageDataType_Int64, long)
OSKEL_MESSAGE_NUMERIC(Float32, MessageDataType_Float32, float)
OSKEL_MESSAGE_NUMERIC(Float64, MessageDataType_Float64, double)
OSKEL_MESSAGE_NUMERIC(Boolean, MessageDataType_Boolean, bool)
OSKEL_MESSAGE_NUMERIC(Time, MessageDataType_Time, unsigned long)

#undef OSKEL_MESSAGE_NUMERIC

class UInt32;
class UInt64;

template <class Derived, class Value>
class UInt32Generic : public CMessageDataNumeric<Derived, MessageDataType_UInt32, Value, Value, 4> {
 public:
  using CMessageDataNumeric<Derived, MessageDataType_UInt32, Value, Value, 4>::CMessageDataNumeric;
};

template <class Derived, class Value>
class UInt64Generic : public CMessageDataNumeric<Derived, MessageDataType_UInt64, Value, Value, 8> {
 public:
  using CMessageDataNumeric<Derived, MessageDataType_UInt64, Value, Value, 8>::CMessageDataNumeric;
};

class UInt32 : public UInt32Generic<UInt32, unsigned int> {
 public:
  using UInt32Generic::UInt32Generic;
};

class UInt64 : public UInt64Generic<UInt64, unsigned long> {
 public:
  using UInt64Generic::UInt64Generic;
};

// Narrow text, bytes taken as they are.
class String : public IMessageData {
 public:
  String() = default;
  explicit String(const std::string& value) : m_value(value) {}
  String(const String& other) = default;

  std::string GetValue() const { return m_value; }
  void SetValue(const std::string& value) { m_value = value; }

  static boost::shared_ptr<IMessageData> CreateDefault();
  static boost::shared_ptr<String> Create(const std::string& value);

  EMessageDataType GetType() const override { return MessageDataType_String; }
  // Throws when the text is too long for the 32-bit length of its form.
  uint32_t GetSerializedSize() const override;
  void Write(CSerializationStream& stream) const override;
  void Read(CSerializationStream& stream) override;
  void Write(binary_stream_base_t& stream) const override;
  void Read(binary_stream_base_t& stream) override;
  std::string ToString() const override;

 private:
  std::string m_value;
};

// Wide text travelling as one 16-bit unit per character: the character's low 16 bits, so characters
// above U+FFFF lose their high bits (no surrogate pairs).
class WString : public IMessageData {
 public:
  WString() = default;
  explicit WString(const std::wstring& value) : m_value(value) {}
  WString(const WString& other) = default;

  std::wstring GetValue() const { return m_value; }
  void SetValue(const std::wstring& value) { m_value = value; }

  static boost::shared_ptr<IMessageData> CreateDefault();
  static boost::shared_ptr<WString> Create(const std::wstring& value);

  EMessageDataType GetType() const override { return MessageDataType_WString; }
  uint32_t GetSerializedSize() const override;
  void Write(CSerializationStream& stream) const override;
  void Read(CSerializationStream& stream) override;
  void Write(binary_stream_base_t& stream) const override;
  void Read(binary_stream_base_t& stream) override;
  std::string ToString() const override;

 private:
  std::wstring m_value;
};

class Guid : public IMessageData {
 public:
  Guid() = default;
  explicit Guid(const GUID& value) : m_value(value) {}
  Guid(const Guid& other) = default;

  GUID GetValue() const { return m_value; }
  void SetValue(const GUID& value) { m_value = value; }

  static boost::shared_ptr<IMessageData> CreateDefault();
  static boost::shared_ptr<Guid> Create(const GUID& value);

  EMessageDataType GetType() const override { return MessageDataType_Guid; }
  uint32_t GetSerializedSize() const override { return 16; }
  void Write(CSerializationStream& stream) const override;
  void Read(CSerializationStream& stream) override;
  void Write(binary_stream_base_t& stream) const override;
  void Read(binary_stream_base_t& stream) override;
  std::string ToString() const override;

 private:
  GUID m_value;
};

}  // namespace message
}  // namespace io
