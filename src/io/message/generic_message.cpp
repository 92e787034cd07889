#include "io/message/generic_message.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cerrno>

#include "exc/oskel_internal_error.h"
#include "exc/runtime_exc.h"
#include "io/message/blob.h"
#include "io/message/serialization_stream.h"
#include "text/checked_cast.h"
#include "text/format_message.h"

namespace io {
namespace message {

namespace {

// A record is at least its key and its type code.
constexpr int64_t kRecordHeaderSize = 5;

using creator_t = boost::shared_ptr<IMessageData> (*)();

// Indexed by type code; 0 has no item and Blob (1) is made on the caller's pool.
const creator_t kCreators[17] = {
    nullptr,
    nullptr,
    &Int8::CreateDefault,
    &UInt8::CreateDefault,
    &Int16::CreateDefault,
    &UInt16::CreateDefault,
    &Int32::CreateDefault,
    &UInt32::CreateDefault,
    &Int64::CreateDefault,
    &UInt64::CreateDefault,
    &Float32::CreateDefault,
    &Float64::CreateDefault,
    &String::CreateDefault,
    &WString::CreateDefault,
    &Guid::CreateDefault,
    &Boolean::CreateDefault,
    &Time::CreateDefault,
};

// The header bytes after L: identifier, count and the records (a Blob's record has no compact form).
uint64_t header_length(const std::map<uint32_t, boost::shared_ptr<IMessageData>>& items) {
  uint64_t length = 8;
  for (const auto& item : items) {
    length += kRecordHeaderSize;
    if (item.second->GetType() != MessageDataType_Blob) length += item.second->GetSerializedSize();
  }
  return length;
}

}  // namespace

boost::shared_ptr<CGenericMessage> CGenericMessage::Create() { return boost::make_shared<CGenericMessage>(); }

void CGenericMessage::Set(uint32_t key, const boost::shared_ptr<IMessageData>& item) {
  if (!item) throw exc::runtime_exc_t("CGenericMessage::Set(): Incorrect parameter <value: {null}>");
  // Readers set keys in ascending order: the end hint makes each insertion constant time.
  m_items.insert_or_assign(m_items.end(), key, item);
}

boost::shared_ptr<IMessageData> CGenericMessage::Get(uint32_t key) const {
  const auto found = m_items.find(key);
  if (found == m_items.end()) {
    throw exc::runtime_exc_t("CGenericMessage::Get(): Key '" + GetFieldKeyName(key) + "' not exists");
  }
  return found->second;
}

boost::shared_ptr<IMessageData> CGenericMessage::Find(uint32_t key) const {
  const auto found = m_items.find(key);
  return found == m_items.end() ? boost::shared_ptr<IMessageData>() : found->second;
}

bool CGenericMessage::Contains(uint32_t key) const { return m_items.count(key) != 0; }

void CGenericMessage::Remove(uint32_t key) { m_items.erase(key); }

uint32_t CGenericMessage::GetSerializedSize() const {
  uint64_t size = 13;
  for (const auto& item : m_items) size += kRecordHeaderSize + item.second->GetSerializedSize();
  return util::checked_cast<uint32_t>(size);
}

void CGenericMessage::Serialize(binary_stream_base_t& stream,
                                const boost::shared_ptr<block::bufs_pool_t>& pool) const {
  const uint64_t length = header_length(m_items);
  // Refused by the Blob at MaxBlobSize and above, so L fits its field below.
  const boost::shared_ptr<Blob> header = Blob::Create(length + 5, BlobInitMode_Zero, pool);
  {
    CSerializationStream out(header);
    const unsigned char marker = kMarker;
    const uint32_t length_field = static_cast<uint32_t>(length);
    const uint32_t identifier = kIdentifier;
    const uint32_t count = static_cast<uint32_t>(m_items.size());
    out.Write(&marker, 1);
    out.Write(&length_field, 4);
    out.Write(&identifier, 4);
    out.Write(&count, 4);
    for (const auto& item : m_items) {
      const unsigned char type = item.second->GetType();
      out.Write(&item.first, 4);
      out.Write(&type, 1);
      if (type != MessageDataType_Blob) item.second->Write(out);
    }
  }
  stream.write_exact(header->GetData(), static_cast<size_t>(header->GetLength()));
  for (const auto& item : m_items) {
    if (item.second->GetType() == MessageDataType_Blob) item.second->Write(stream);
  }
}

std::string CGenericMessage::ToString() const {
  const int saved_errno = errno;
  std::string text =
      util::format_message("Class: %1, Sequence: %2", GetMessageClassName(MessageClass_Generic), 0);
  errno = saved_errno;
  return text;
}

boost::shared_ptr<CGenericMessage> CGenericMessage::Deserialize(
    binary_stream_base_t& stream, const boost::shared_ptr<block::bufs_pool_t>& pool) {
  unsigned char marker = 0;
  stream.read_exact(&marker, 1);
  if (marker != kMarker) return boost::shared_ptr<CGenericMessage>();

  int32_t length = 0;
  stream.read_exact(&length, sizeof length);
  if (length == 0) throw exc::runtime_exc_t("Failed to read from stream");
  // A negative L meets the Blob's size refusal as its 64-bit two's-complement value.
  const uint64_t claimed = static_cast<uint64_t>(static_cast<int64_t>(length));
  if (length > 0) detail::check_received_length(stream, claimed);
  // The creation refuses what the Blob cannot hold; a header it can hold starts empty and grows with
  // the bytes that arrive.
  const boost::shared_ptr<Blob> header =
      Blob::Create(claimed < MaxBlobSize ? 0 : claimed, BlobInitMode_AsIs, pool);
  header->ReceiveBytes(stream, claimed);

  CSerializationStream in(header);
  uint32_t identifier = 0;
  in.Read(&identifier, 4);
  if (identifier != kIdentifier) {
    throw exc::runtime_exc_t(
        "CGenericMessage::Deserialize(): Identifier of {CGenericMessage} class is incorrect");
  }
  uint32_t count = 0;
  in.Read(&count, 4);
  // Every record takes at least five header bytes: a count the header cannot hold is refused at once.
  in.RequireReadable(kRecordHeaderSize * static_cast<int64_t>(count));

  const boost::shared_ptr<CGenericMessage> message = Create();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    unsigned char type = 0;
    in.Read(&key, 4);
    in.Read(&type, 1);
    const boost::shared_ptr<IMessageData> item = CreateDataItemByType(type, pool);
    if (type == MessageDataType_Blob) {
      item->Read(stream);
    } else {
      item->Read(in);
    }
    message->Set(key, item);
  }
  return message;
}

boost::shared_ptr<IMessageData> CGenericMessage::CreateDataItemByType(
    unsigned char type, const boost::shared_ptr<block::bufs_pool_t>& pool) {
  if (type > MessageDataType_Time) {
    throw exc::COskelInternalError(
        util::format_message("CGenericMessage::CreateDataItemByType: Failed to create message data item. "
                             "Unknown type specified '{}'.",
                             static_cast<unsigned int>(type)));
  }
  if (type == MessageDataType_Blob) return Blob::Create(pool);
  const creator_t creator = kCreators[type];
  if (creator == nullptr) {
    throw exc::COskelInternalError(util::format_message(
        "CGenericMessage::CreateDataItemByType: Failed to find a creator for message data item type '{}'",
        static_cast<unsigned int>(type)));
  }
  return creator();
}

}  // namespace message
}  // namespace io
