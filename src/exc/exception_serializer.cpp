/*
 * Turns exceptions into blobs for the other side of a connection and back. The registry keeps its
 * entries in id order. serialize asks their serializers from the newest back and puts that entry's
 * id in front of the first payload it gets. rethrow and deserialize go through find_deserializer,
 * which splits a blob into id and payload and picks that entry's deserializer.
 */
#include "exc/exception_serializer.h"

#include <cstring>
#include <string>

#include "exc/runtime_exc.h"

namespace exc {

namespace {

// Four bytes, copied raw with memcpy, so an id reads back correctly only on a host of the same
// byte order.
constexpr size_t kIdSize = sizeof(uint32_t);

}  // namespace

// Never refuses an exception, so entry 0, asked last, takes whatever every later entry rejected.
exception_payload_t std_exception_serializer_t::serialize(const std::exception& e) const {
  cnt::CBufWriter writer;
  writer.WriteString(e.what());
  return writer.GetBuffer();
}

// The original type and any code are lost: the peer gets a runtime_exc_t with code 0 carrying only
// the text.
void std_exception_serializer_t::rethrow(const exception_payload_t& payload) {
  cnt::CBufReader reader(payload);
  throw runtime_exc_t(reader.ReadString());
}

boost::shared_ptr<exc_base_t> std_exception_serializer_t::deserialize(const exception_payload_t& payload) {
  cnt::CBufReader reader(payload);
  return boost::make_shared<runtime_exc_t>(reader.ReadString());
}

// Ids follow call order from 0, so this sequence is the wire format: moving or inserting a call
// renumbers what peers read.
exception_serializer_registry_t::exception_serializer_registry_t() {
  add(boost::make_shared<std_exception_serializer_t>(), boost::make_shared<std_exception_serializer_t>());
  add(boost::make_shared<exc_base_like_serializer_t<exc_base_t>>(),
      boost::make_shared<exc_base_like_serializer_t<exc_base_t>>());
  add(boost::make_shared<exc_base_like_serializer_t<runtime_exc_t>>(),
      boost::make_shared<exc_base_like_serializer_t<runtime_exc_t>>());
  // Ids 3 and 4 are written by peers only; both carry a runtime_exc_t payload.
  add(boost::shared_ptr<exception_type_serializer_t>(),
      boost::make_shared<exc_base_like_serializer_t<runtime_exc_t>>());
  add(boost::shared_ptr<exception_type_serializer_t>(),
      boost::make_shared<exc_base_like_serializer_t<runtime_exc_t>>());
}

void exception_serializer_registry_t::add(
    const boost::shared_ptr<exception_type_serializer_t>& serializer,
    const boost::shared_ptr<exception_type_deserializer_t>& deserializer) {
  m_entries.push_back({m_next_id++, serializer, deserializer});
}

boost::shared_ptr<cnt::array_t<char>> exception_serializer_registry_t::serialize(
    const std::exception& e) const {
  // From the last entry: the most specific kind is registered last, and id 0 takes any exception.
  for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
    if (!entry->serializer) continue;
    const exception_payload_t payload = entry->serializer->serialize(e);
    // A refusal moves on to an older entry; e.g. an exc_base_t that is not a runtime_exc_t is
    // refused at id 2 and taken at id 1.
    if (!payload) continue;
    // Blob size is the id width plus the payload, e.g. 4 + 10 = 14 bytes.
    const auto blob = boost::make_shared<cnt::array_t<char>>(kIdSize + payload->size());
    std::memcpy(blob->data(), &entry->id, kIdSize);
    // An empty payload leaves a blob of just the four id bytes.
    if (!payload->empty()) std::memcpy(blob->data() + kIdSize, payload->data(), payload->size());
    return blob;
  }
  throw runtime_exc_t("Unable to serialize exception [%1]", std::string(e.what()));
}

exception_type_deserializer_t& exception_serializer_registry_t::find_deserializer(
    const boost::shared_ptr<cnt::array_t<char>>& blob, exception_payload_t& payload) const {
  // Checked before the memcpy, so a null or short blob is rejected before any read.
  if (!blob || blob->size() < kIdSize) throw runtime_exc_t("Exception blob is too small");
  uint32_t id = 0;
  std::memcpy(&id, blob->data(), kIdSize);
  payload = boost::make_shared<cnt::array_t<char>>(blob->begin() + kIdSize, blob->end());
  for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
    if (entry->id == id && entry->deserializer) return *entry->deserializer;
  }
  throw runtime_exc_t("Unknown exception type");
}

void exception_serializer_registry_t::rethrow(const boost::shared_ptr<cnt::array_t<char>>& blob) const {
  exception_payload_t payload;
  find_deserializer(blob, payload).rethrow(payload);
  // Only a deserializer added by a caller could return here.
  throw runtime_exc_t("Exception deserializer did not throw");
}

boost::shared_ptr<exc_base_t> exception_serializer_registry_t::deserialize(
    const boost::shared_ptr<cnt::array_t<char>>& blob) const {
  exception_payload_t payload;
  return find_deserializer(blob, payload).deserialize(payload);
}

}  // namespace exc
