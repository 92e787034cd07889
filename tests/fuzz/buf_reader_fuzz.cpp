// cnt::CBufReader: a script of reads over a buffer of forged lengths, and attached buffers received
// from a peer. The first byte is the number of reads, the next bytes pick them, the rest is the
// buffer; attached buffers come from the same bytes. A failed read leaves its target as it was, and
// no attached buffer is allocated ahead of its content.

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "base/buf_reader.h"
#include "base/byte_array.h"
#include "exc/runtime_exc.h"
#include "fuzz_support.h"

namespace {

// The first allocation for an attached buffer may not exceed 64 KiB, whatever the peer claims.
constexpr uint32_t kLargestFirstAllocation = 1 << 16;

class peer_t : public cnt::IBufSource {
 public:
  explicit peer_t(std::string bytes) : m_bytes(std::move(bytes)) {}
  void Read(void* buffer, uint32_t size, uint32_t) override {
    if (size > m_bytes.size() - m_position) throw exc::runtime_exc_t("The peer closed the connection.");
    std::memcpy(buffer, m_bytes.data() + m_position, size);
    m_position += size;
  }

 private:
  std::string m_bytes;
  size_t m_position = 0;
};

class checking_allocator_t : public cnt::IBufAllocator {
 public:
  boost::shared_ptr<cnt::array_t<char>> Allocate(uint32_t size) override {
    fuzz::Check(size <= kLargestFirstAllocation, "an attached buffer was allocated ahead of its content",
                std::to_string(size));
    return boost::make_shared<cnt::array_t<char>>(size);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const size_t reads = input.TakeByte() % 32;
  const std::string script = input.TakeBytes(reads);
  const std::string rest = input.TakeRest();
  const auto buffer = boost::make_shared<cnt::array_t<char>>(rest.begin(), rest.end());

  cnt::CBufReader reader(boost::make_shared<checking_allocator_t>());
  reader.SetBuffer(buffer);
  for (const char step : script) {
    try {
      switch (static_cast<unsigned char>(step) % 10) {
        case 0:
          reader.ReadBool();
          break;
        case 1:
          reader.ReadInt32();
          break;
        case 2:
          reader.ReadUInt32();
          break;
        case 3:
          reader.ReadInt64();
          break;
        case 4: {
          cnt::array_t<char> out{'o', 'l', 'd'};
          try {
            reader.ReadBinary(out);
          } catch (const std::exception&) {
            fuzz::Check(std::string(out.begin(), out.end()) == "old" && out.capacity() == 3,
                        "a failed ReadBinary changed its array");
            throw;
          }
          break;
        }
        case 5: {
          char destination[64];
          const uint32_t length = reader.ReadBinary(destination, sizeof destination);
          fuzz::Check(length <= sizeof destination, "ReadBinary copied beyond the caller's buffer");
          break;
        }
        case 6: {
          const void* bytes = nullptr;
          size_t length = 0;
          reader.ReadBinaryInPlace(bytes, length);
          const char* start = static_cast<const char*>(bytes);
          fuzz::Check(start >= buffer->data() && start + length <= buffer->data() + buffer->size(),
                      "ReadBinaryInPlace points outside the input");
          break;
        }
        case 7: {
          const std::string text = reader.ReadString();
          fuzz::Check(text.size() <= buffer->size(), "ReadString made a text longer than the input");
          break;
        }
        case 8: {
          // The peer sends what is left of the input after the script.
          peer_t peer(rest);
          const size_t before = reader.GetAttachedBuffersCount();
          const uint32_t count = static_cast<unsigned char>(step) / 10 % 4;
          try {
            reader.ReadAttachedBuffers(peer, count);
          } catch (const std::exception&) {
            fuzz::Check(reader.GetAttachedBuffersCount() - before < count,
                        "a failed receive kept every buffer");
            throw;
          }
          fuzz::Check(reader.GetAttachedBuffersCount() == before + count, "attached buffer count");
          break;
        }
        default:
          reader.ReadBufferPtr();
          break;
      }
    } catch (const std::exception&) {
      // Refusals are the reader's answer to a forged buffer.
    }
  }
  return 0;
}
