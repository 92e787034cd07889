/*
 * Implements the out-of-line parts of the message data items: the check on lengths a peer sends,
 * the text forms used by ToString, and the String, WString and Guid items in both the compact
 * header form and the binary stream form. Each variable-length reader takes a length first,
 * refuses a negative one, and bounds it before any buffer is sized. Compact reads bound it with
 * RequireReadable against the header's bytes. Stream reads bound it with check_received_length and
 * then let io::read_exact_bytes grow the target as bytes arrive.
 */
#include "io/message/message_data.h"

#include <boost/pointer_cast.hpp>

#include <cstring>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/io_dev_redirector.h"
#include "io/mem_dev.h"
#include "options/agent_options.h"
#include "text/checked_cast.h"
#include "text/hex_text.h"
#include "text/number_text.h"
#include "text/unicode_to_utf8.h"

namespace io {
namespace message {

namespace detail {

// The option limit is checked first on every device, so a memory device with plenty of bytes left
// still refuses a length above it.
void check_received_length(binary_stream_base_t& stream, uint64_t length) {
  const uint64_t maximum = CAgentOptions::Instance().GetBufReaderMaxDataSize();
  if (length > maximum) throw exc::runtime_exc_t("Invalid length of the binary data '%1'.", length);
  boost::shared_ptr<io_dev_t> device = stream.get_device();
  // Redirectors can wrap one another: each is peeled off until the innermost device is reached, so
  // a memory device behind any number of them is still found.
  while (const auto redirector = boost::dynamic_pointer_cast<io_dev_redirector_t>(device)) {
    device = redirector->get_device();
  }
  if (const auto memory = boost::dynamic_pointer_cast<seekable_mem_dev_t>(device)) {
    // For example, a length of 100 with 40 bytes left on the memory device raises the stream's
    // short-read error for 40 of 100 bytes without allocating anything.
    if (length > memory->remaining()) {
      io::detail::throw_short_read(static_cast<size_t>(memory->remaining()), static_cast<size_t>(length));
    }
  }
}

// The cast to signed char keeps Int8's value signed even where plain char is unsigned, so it is
// never treated as a character.
std::string numeric_text(char value) { return util::to_string(static_cast<signed char>(value)); }
std::string numeric_text(unsigned char value) { return util::to_string(value); }
std::string numeric_text(short value) { return util::to_string(value); }
std::string numeric_text(unsigned short value) { return util::to_string(value); }
std::string numeric_text(int value) { return util::to_string(value); }
std::string numeric_text(unsigned int value) { return util::to_string(value); }
std::string numeric_text(long value) { return util::to_string(value); }
std::string numeric_text(unsigned long value) { return util::to_string(value); }
std::string numeric_text(float value) { return util::to_string(value, 6); }
std::string numeric_text(double value) { return util::to_string(value, 14); }
std::string numeric_text(bool value) { return value ? "true" : "false"; }
std::string time_text(unsigned long value) { return util::to_hex(value); }

// Every enumerator has a case; any other code falls through to the empty prefix below.
const char* type_prefix(EMessageDataType type) {
  switch (type) {
    case MessageDataType_Blob:
      return "(Blob) ";
    case MessageDataType_Int8:
      return "(Int8) ";
    case MessageDataType_UInt8:
      return "(UInt8) ";
    case MessageDataType_Int16:
      return "(Int16) ";
    case MessageDataType_UInt16:
      return "(UInt16) ";
    case MessageDataType_Int32:
      return "(Int32) ";
    case MessageDataType_UInt32:
      return "(UInt32) ";
    case MessageDataType_Int64:
      return "(Int64) ";
    case MessageDataType_UInt64:
      return "(UInt64) ";
    case MessageDataType_Float32:
      return "(Float32) ";
    case MessageDataType_Float64:
      return "(Float64) ";
    case MessageDataType_String:
      return "(String) ";
    case MessageDataType_WString:
      return "(WString) ";
    case MessageDataType_Guid:
      return "(Guid) ";
    case MessageDataType_Boolean:
      return "(Boolean) ";
    case MessageDataType_Time:
      return "(Time) ";
  }
  return "";
}

}  // namespace detail

namespace {

// The compact-form overload reads the int32 length through the header stream; callers reject a
// negative value themselves.
int32_t read_length(CSerializationStream& stream) {
  int32_t length = 0;
  stream.Read(&length, sizeof length);
  return length;
}

// The stream overload reads exactly four bytes or fails; it does no range check.
int32_t read_length(binary_stream_base_t& stream) {
  int32_t length = 0;
  stream.read_exact(&length, sizeof length);
  return length;
}

}  // namespace

// String

boost::shared_ptr<IMessageData> String::CreateDefault() { return boost::make_shared<String>(); }

boost::shared_ptr<String> String::Create(const std::string& value) {
  return boost::make_shared<String>(value);
}

uint32_t String::GetSerializedSize() const {
  // The sum is made in 64 bits so checked_cast can refuse it when it exceeds 32 bits; the text
  // "abc" gives 7.
  return util::checked_cast<uint32_t>(static_cast<uint64_t>(4) + m_value.size());
}

void String::Write(CSerializationStream& stream) const {
  // Text longer than the int32 length field can hold throws here, before anything is written.
  const int32_t length = util::checked_cast<int32_t>(static_cast<uint64_t>(m_value.size()));
  stream.Write(&length, sizeof length);
  stream.Write(m_value.data(), length);
}

void String::Read(CSerializationStream& stream) {
  const int32_t length = read_length(stream);
  if (length < 0) throw exc::runtime_exc_t("String::Read(): Failed to read string with negative length");
  // A length larger than the unread header bytes is refused before the string is allocated, so a
  // forged length cannot size a huge buffer.
  stream.RequireReadable(length);
  std::string value(static_cast<size_t>(length), '\0');
  stream.Read(&value[0], length);
  // The value is swapped in only after the whole read succeeds, so a failed read leaves the
  // previous value in place.
  m_value.swap(value);
}

void String::Write(binary_stream_base_t& stream) const {
  const int32_t length = util::checked_cast<int32_t>(static_cast<uint64_t>(m_value.size()));
  stream.write_exact(&length, sizeof length);
  // An empty string writes only its four-byte length.
  if (length != 0) stream.write_exact(m_value.data(), m_value.size());
}

void String::Read(binary_stream_base_t& stream) {
  const int32_t length = read_length(stream);
  if (length < 0) throw exc::runtime_exc_t("String::Read(): Failed to read string with negative length");
  // This bounds the length before read_exact_bytes takes it; the cast below is exact because the
  // length is non-negative.
  detail::check_received_length(stream, static_cast<uint64_t>(length));
  std::string value;
  io::read_exact_bytes(stream, value, static_cast<uint32_t>(length));
  m_value.swap(value);
}

std::string String::ToString() const { return "(String) \"" + m_value + "\""; }

// WString

namespace {

std::vector<uint16_t> to_units(const std::wstring& text) {
  std::vector<uint16_t> units;
  units.reserve(text.size());
  // Only the low 16 bits of each character are kept, so a character above U+FFFF cannot be
  // recovered on reading.
  for (const wchar_t c : text) units.push_back(static_cast<uint16_t>(static_cast<uint32_t>(c) & 0xFFFF));
  return units;
}

// Each two bytes, in host order, are one unit, zero-extended to a character.
void append_units(std::wstring& text, const std::string& bytes) {
  // The condition at + 1 < size drops a trailing odd byte; for example, five bytes give two units.
  // The readers always pass an even count.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    uint16_t unit = 0;
    std::memcpy(&unit, bytes.data() + at, sizeof unit);
    text += static_cast<wchar_t>(unit);
  }
}

}  // namespace

boost::shared_ptr<IMessageData> WString::CreateDefault() { return boost::make_shared<WString>(); }

boost::shared_ptr<WString> WString::Create(const std::wstring& value) {
  return boost::make_shared<WString>(value);
}

uint32_t WString::GetSerializedSize() const {
  // This counts the four-byte count plus two bytes per character, so three characters give 10.
  return util::checked_cast<uint32_t>(static_cast<uint64_t>(4) + 2 * static_cast<uint64_t>(m_value.size()));
}

void WString::Write(CSerializationStream& stream) const {
  const int32_t count = util::checked_cast<int32_t>(static_cast<uint64_t>(m_value.size()));
  const std::vector<uint16_t> units = to_units(m_value);
  stream.Write(&count, sizeof count);
  // The byte count is checked again as an int32 because the compact stream's Write takes an int32
  // size.
  stream.Write(units.data(), util::checked_cast<int32_t>(2 * static_cast<uint64_t>(count)));
}

void WString::Read(CSerializationStream& stream) {
  const int32_t count = read_length(stream);
  if (count < 0) throw exc::runtime_exc_t("WString::Read(): Failed to read string with negative length");
  // The value is cleared before the bounds check, so a refused or failed read leaves it empty, not
  // unchanged.
  m_value.clear();
  // The doubling is done in 64 bits: 2 × (2^31 − 1) does not fit an int32.
  const int64_t bytes = 2 * static_cast<int64_t>(count);
  stream.RequireReadable(bytes);
  std::string units(static_cast<size_t>(bytes), '\0');
  stream.Read(&units[0], static_cast<int32_t>(bytes));
  append_units(m_value, units);
}

void WString::Write(binary_stream_base_t& stream) const {
  const int32_t count = util::checked_cast<int32_t>(static_cast<uint64_t>(m_value.size()));
  const std::vector<uint16_t> units = to_units(m_value);
  stream.write_exact(&count, sizeof count);
  // An empty string writes only its count.
  if (count != 0) stream.write_exact(units.data(), 2 * units.size());
}

void WString::Read(binary_stream_base_t& stream) {
  const int32_t count = read_length(stream);
  if (count < 0) throw exc::runtime_exc_t("WString::Read(): Failed to read string with negative length");
  m_value.clear();
  const uint64_t bytes = 2 * static_cast<uint64_t>(count);
  // The bound applies to the byte count, not the character count: 1000 characters are checked as
  // 2000 bytes.
  detail::check_received_length(stream, bytes);
  std::string units;
  // At most 2 × (2^31 - 1): the byte count fits 32 bits.
  io::read_exact_bytes(stream, units, static_cast<uint32_t>(bytes));
  append_units(m_value, units);
}

std::string WString::ToString() const { return "(WString) \"" + util::unicode_to_utf8(m_value) + "\""; }

// Guid

boost::shared_ptr<IMessageData> Guid::CreateDefault() { return boost::make_shared<Guid>(); }

boost::shared_ptr<Guid> Guid::Create(const GUID& value) { return boost::make_shared<Guid>(value); }

namespace {

// util::guid_append_bytes produces the sixteen wire bytes; reserving 16 avoids regrowth.
std::vector<unsigned char> guid_wire_bytes(const GUID& guid) {
  std::vector<unsigned char> bytes;
  bytes.reserve(16);
  util::guid_append_bytes(guid, bytes);
  return bytes;
}

}  // namespace

void Guid::Write(CSerializationStream& stream) const { stream.Write(guid_wire_bytes(m_value).data(), 16); }

void Guid::Read(CSerializationStream& stream) {
  unsigned char bytes[16];
  stream.Read(bytes, sizeof bytes);
  // util::guid_from_bytes rebuilds the GUID from the sixteen bytes that were read.
  m_value = util::guid_from_bytes(bytes, sizeof bytes);
}

void Guid::Write(binary_stream_base_t& stream) const {
  stream.write_exact(guid_wire_bytes(m_value).data(), 16);
}

void Guid::Read(binary_stream_base_t& stream) {
  unsigned char bytes[16];
  stream.read_exact(bytes, sizeof bytes);
  m_value = util::guid_from_bytes(bytes, sizeof bytes);
}

std::string Guid::ToString() const { return "(Guid) " + util::guid_to_braced_string(m_value); }

}  // namespace message
}  // namespace io
