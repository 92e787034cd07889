// The typed message layer: CGenericMessage::Serialize and CGenericMessage::Deserialize of a message of
// 100 items (the 16 types in turn, 16-character texts, 64-byte Blobs) over a memory device, each
// against a plain memcpy of the same encoded bytes. The goal is at most 10 times the memcpy.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_array.h"
#include "io/binary_stream.h"
#include "io/mem_dev.h"
#include "io/message/blob.h"
#include "io/message/generic_message.h"

namespace {

using namespace io::message;
using bytes_t = cnt::array_t<char>;

// A single pool serves building, serializing and deserializing every item; at namespace scope, it
// exists before any benchmark runs.
const boost::shared_ptr<io::block::bufs_pool_t> g_pool = boost::make_shared<io::block::bufs_pool_t>();

// A Blob gets 64 bytes set to i converted to unsigned char (i = 300 gives 44); String and WString
// get fixed 16-character texts; every other type is made by CreateDataItemByType.
boost::shared_ptr<IMessageData> item_of_type(unsigned char type, uint32_t i) {
  switch (type) {
    case MessageDataType_Blob: {
      const auto blob = Blob::Create(64, BlobInitMode_Zero, g_pool);
      std::memset(blob->GetData(), static_cast<int>(i), 64);
      return blob;
    }
    case MessageDataType_String:
      return String::Create("sixteen chars ab");
    case MessageDataType_WString:
      return WString::Create(L"sixteen chars ab");
    default: {
      const auto item = CGenericMessage::CreateDataItemByType(type, g_pool);
      return item;
    }
  }
}

boost::shared_ptr<CGenericMessage> hundred_items() {
  const auto message = CGenericMessage::Create();
  // Types run 1 + i % 16, that is 1 to 16 (i = 15 gives 16, i = 16 gives 1 again); 100 items make
  // six full rounds plus types 1 to 4.
  for (uint32_t i = 0; i < 100; ++i) message->Set(i, item_of_type(static_cast<unsigned char>(1 + i % 16), i));
  return message;
}

// Serializes into a fresh byte array through a memory device; used for the encoded size and as the
// source for reads and the memcpy.
boost::shared_ptr<bytes_t> encoded(const CGenericMessage& message) {
  const auto bytes = boost::make_shared<bytes_t>();
  io::binary_stream_tt stream(boost::make_shared<io::mem_dev_tt<bytes_t>>(bytes));
  message.Serialize(stream, g_pool);
  return bytes;
}

void Serialize(benchmark::State& state) {
  const auto message = hundred_items();
  const auto bytes = boost::make_shared<bytes_t>();
  // The encoded size is reserved up front, so growing the array is kept out of the timed passes.
  bytes->reserve(encoded(*message)->size());
  const auto device = boost::make_shared<io::mem_dev_tt<bytes_t>>(bytes);
  io::binary_stream_tt stream(device);
  for (auto _ : state) {
    // Seeking to 0 each pass makes the serialization write over the same bytes from the start
    // instead of after the previous pass.
    device->seek(0);
    message->Serialize(stream, g_pool);
    benchmark::DoNotOptimize(bytes->data());
  }
  // Bytes processed use the size of one encoded message.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

void Deserialize(benchmark::State& state) {
  const auto bytes = encoded(*hundred_items());
  const auto device = boost::make_shared<io::mem_dev_tt<bytes_t>>(bytes);
  io::binary_stream_tt stream(device);
  for (auto _ : state) {
    device->seek(0);
    // The deserialized message is dropped each pass, so its destruction is part of the timed work.
    benchmark::DoNotOptimize(CGenericMessage::Deserialize(stream, g_pool));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

void MemcpyOfTheEncodedBytes(benchmark::State& state) {
  const auto bytes = encoded(*hundred_items());
  std::vector<char> target(bytes->size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes->data(), bytes->size());
    benchmark::DoNotOptimize(target.data());
    // ClobberMemory keeps the copy into target from being elided.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

}  // namespace

BENCHMARK(Serialize);
BENCHMARK(Deserialize);
BENCHMARK(MemcpyOfTheEncodedBytes);
BENCHMARK_MAIN();
