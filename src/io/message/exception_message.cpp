/*
 * Carries an exception between processes as an opaque blob: Create serializes a std::exception
 * through an exc::exception_serializer_registry_t, and the receiving side rebuilds it with
 * GetException or throws it with Rethrow. A null blob is replaced by an empty array, so m_blob is
 * never null. Serialize and Deserialize move it as a uint32 length in host order followed by the
 * bytes.
 */
#include "io/message/exception_message.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "exc/exception_serializer.h"
#include "exc/oskel_internal_error.h"
#include "exc/rethrow.h"
#include "io/message/message_data.h"
#include "text/checked_cast.h"
#include "text/format_message.h"
#include "text/number_text.h"

namespace io {
namespace message {

CExceptionMessage::CExceptionMessage(const boost::shared_ptr<cnt::array_t<char>>& blob,
                                     uint64_t sequence_number)
    : m_blob(blob ? blob : boost::make_shared<cnt::array_t<char>>()), m_sequence_number(sequence_number) {}

boost::shared_ptr<CExceptionMessage> CExceptionMessage::Create(const std::exception& e,
                                                               uint64_t sequence_number) {
  // A registry is built for each call; nothing is kept between messages.
  const exc::exception_serializer_registry_t registry;
  return boost::make_shared<CExceptionMessage>(registry.serialize(e), sequence_number);
}

boost::shared_ptr<CExceptionMessage> CExceptionMessage::Create(const std::string& text,
                                                               uint64_t sequence_number) {
  return Create(std::runtime_error(text), sequence_number);
}

void CExceptionMessage::Rethrow() const {
  try {
    const exc::exception_serializer_registry_t registry;
    registry.rethrow(m_blob);
  } catch (const std::exception& e) {
    // Only std::exception is caught here; anything else the registry throws passes on unchanged.
    exc::rethrow_with_trace_fmt1(
        "Regenerating unhandled exception (from remote side). Message sequence number: [%1]",
        util::to_string(static_cast<unsigned long>(m_sequence_number)), e);
  }
}

boost::shared_ptr<exc::exc_base_t> CExceptionMessage::GetException() const {
  const exc::exception_serializer_registry_t registry;
  return registry.deserialize(m_blob);
}

SMessageId CExceptionMessage::GetId() const {
  SMessageId id;
  id.MessageClass = MessageClass_Exception;
  id.SequenceNumber = m_sequence_number;
  return id;
}

void CExceptionMessage::Serialize(binary_stream_base_t& stream,
                                  const boost::shared_ptr<block::bufs_pool_t>&) const {
  // checked_cast throws before any byte is written, so the stream never receives a length without
  // its bytes.
  const uint32_t length = util::checked_cast<uint32_t>(static_cast<uint64_t>(m_blob->size()));
  stream.write_exact(&length, sizeof length);
  if (length != 0) stream.write_exact(m_blob->data(), length);
}

std::string CExceptionMessage::ToString() const {
  // errno is saved and restored around the formatting, so calling ToString leaves the caller's
  // errno as it was.
  const int saved_errno = errno;
  std::string text =
      util::format_message("Class: %1, Sequence: %2", GetMessageClassName(MessageClass_Exception),
                           static_cast<unsigned long>(m_sequence_number));
  errno = saved_errno;
  return text;
}

boost::shared_ptr<CExceptionMessage> CExceptionMessage::Deserialize(
    binary_stream_base_t& stream, uint64_t sequence_number,
    const boost::shared_ptr<block::bufs_pool_t>& pool) {
  // Same null-pool failure text as Blob's, raised before any byte is read from the stream.
  if (!pool) {
    throw exc::COskelInternalError(
        util::format_message("{} is null", std::string("boost::shared_ptr<io::block::bufs_pool_t>")));
  }
  uint32_t length = 0;
  stream.read_exact(&length, sizeof length);
  // The length is checked before the pool is asked for memory, so a refused length takes no
  // buffer.
  detail::check_received_length(stream, length);
  // Sized for the first read step at most: the array grows with the bytes that arrive.
  const boost::shared_ptr<cnt::array_t<char>> blob =
      pool->get_buffer(std::min<size_t>(length, io::detail::kLengthReadStep));
  // The message is built only after the read for the full announced length has returned.
  io::read_exact_bytes(stream, *blob, length);
  return boost::make_shared<CExceptionMessage>(blob, sequence_number);
}

}  // namespace message
}  // namespace io
