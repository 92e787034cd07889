// A typed message body from the network, rebuilt by the generic message factory under its class
// (generic, exception, or one without a factory of this kind), with forged counts, type codes and
// lengths, from memory or from a device that does not tell how many bytes are left. A message that
// reads is written, and what it writes reads back to a message that writes the same bytes. An
// exception message's blob rebuilds its exception or fails with the library's error. Failures are the
// library's own exceptions.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "io/binary_stream.h"
#include "io/bufs_pool.h"
#include "io/mem_dev.h"
#include "io/message/exception_message.h"
#include "io/message/message_factory.h"
#include "stream_device.h"

namespace {

using bytes_t = cnt::array_t<char>;
using namespace io::message;

const boost::shared_ptr<io::block::bufs_pool_t> g_pool = boost::make_shared<io::block::bufs_pool_t>();

boost::shared_ptr<IMessage> Read(const SMessageId& id, const boost::shared_ptr<io::io_dev_t>& device) {
  io::binary_stream_tt stream(device);
  return CGenericMessageFactory::Create()->CreateMessage(id, stream, g_pool);
}

boost::shared_ptr<IMessage> Read(const SMessageId& id, const boost::shared_ptr<bytes_t>& bytes) {
  return Read(id, boost::make_shared<io::mem_dev_tt<bytes_t>>(bytes));
}

boost::shared_ptr<bytes_t> Write(const IMessage& message) {
  const auto bytes = boost::make_shared<bytes_t>();
  io::binary_stream_tt stream(boost::make_shared<io::mem_dev_tt<bytes_t>>(bytes));
  message.Serialize(stream, g_pool);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  SMessageId id;
  const uint8_t pick = input.TakeByte();
  id.MessageClass = pick % 3;
  const bool from_stream = (pick / 3) % 2 == 1;
  id.SequenceNumber = input.TakeUInt32();
  const std::string body = input.TakeRest();
  boost::shared_ptr<IMessage> message;
  try {
    message = from_stream ? Read(id, fuzz::StreamDevice(body))
                          : Read(id, boost::make_shared<bytes_t>(body.begin(), body.end()));
  } catch (const exc::exc_base_t&) {
    return 0;
  }
  if (!message) return 0;
  fuzz::Check(message->GetClass() == id.MessageClass, "a message of another class than asked for");
  message->ToString();
  if (const auto exception = boost::dynamic_pointer_cast<CExceptionMessage>(message)) {
    try {
      exception->GetException();
    } catch (const exc::exc_base_t&) {
    }
  }
  const auto written = Write(*message);
  boost::shared_ptr<IMessage> again;
  try {
    again = Read(id, written);
  } catch (const exc::exc_base_t& e) {
    fuzz::Fail("a written message is refused", e.what());
  }
  fuzz::Check(again != nullptr, "a written message reads as none");
  fuzz::Check(*Write(*again) == *written, "a message is not written again byte for byte",
              message->ToString());
  return 0;
}
