// The byte-buffer writer and reader with 1M uint32 values and 100k short texts, against a
// std::vector<uint8_t> written and read with memcpy, the reads checked against the end. Both writers
// keep their storage from one pass to the next, so the passes measure writing, not page faults.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/buf_reader.h"
#include "base/buf_writer.h"

namespace {

// Each pass writes 1,000,000 four-byte values, so the u32 benchmarks move 4,000,000 bytes a pass.
const uint32_t kValues = 1000000;
const uint32_t kTexts = 100000;
// A 15-character text, which the plain buffer stores as a 4-byte length and its 15 bytes: 19 bytes
// a text, 1,900,000 bytes for the 100,000 texts.
const std::string kText = "volume-0042.bin";

// The plain counterpart: appends with insert (a memcpy), reads with a bounds check and memcpy.
class plain_buffer_t {
 public:
  // The vector grows geometrically, and clear() keeps its capacity, so only the first pass pays
  // for growing it.
  void write(const void* data, std::size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
  }
  void write_u32(uint32_t value) { write(&value, sizeof value); }
  // The length goes first as a uint32 in native byte order, then the bytes with no terminator;
  // read_text depends on this layout.
  void write_text(const std::string& text) {
    write_u32(static_cast<uint32_t>(text.size()));
    write(text.data(), text.size());
  }

  const uint8_t* take(std::size_t size) {
    // Written as a comparison against the bytes left rather than as m_offset + size, so the test
    // cannot overflow; m_offset never passes m_bytes.size(), so the subtraction does not wrap.
    // Example: with 4,000,000 bytes and the offset at 3,999,998, take(4) sees 4 > 2 and throws.
    if (size > m_bytes.size() - m_offset) throw std::out_of_range("out of the buffer");
    const uint8_t* bytes = m_bytes.data() + m_offset;
    m_offset += size;
    return bytes;
  }
  uint32_t read_u32() {
    uint32_t value;
    // memcpy out of the byte vector avoids an unaligned or aliasing uint32 read.
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
  }
  std::string read_text() {
    // The length must be read first: take advances the offset past the prefix before the text is
    // taken.
    const uint32_t length = read_u32();
    return std::string(reinterpret_cast<const char*>(take(length)), length);
  }

  // Only the read position goes back; the bytes stay, so the read benchmarks fill the buffer once,
  // outside the timed loop.
  void rewind() { m_offset = 0; }
  // Empty again, keeping the storage.
  void clear() { m_bytes.clear(); }

 private:
  std::vector<uint8_t> m_bytes;
  std::size_t m_offset = 0;
};

// Reset runs inside the timed loop, so its cost counts; DoNotOptimize on the data keeps the writes
// observable.
void write_u32_ours(benchmark::State& state) {
  cnt::CBufWriter writer;
  for (auto _ : state) {
    writer.Reset();
    for (uint32_t i = 0; i < kValues; ++i) writer.WriteInt32(static_cast<int32_t>(i));
    benchmark::DoNotOptimize(writer.GetArray()->data());
  }
}

void write_u32_peer(benchmark::State& state) {
  plain_buffer_t buffer;
  for (auto _ : state) {
    buffer.clear();
    for (uint32_t i = 0; i < kValues; ++i) buffer.write_u32(i);
    // Passing the buffer's address makes the compiler assume its contents are read, so the appends
    // cannot be dropped.
    benchmark::DoNotOptimize(&buffer);
  }
}

// A new reader over the same shared bytes each pass starts at the beginning, the counterpart of
// rewind(); its construction is timed.
void read_u32_ours(benchmark::State& state) {
  cnt::CBufWriter writer;
  for (uint32_t i = 0; i < kValues; ++i) writer.WriteInt32(static_cast<int32_t>(i));
  const boost::shared_ptr<cnt::array_t<char>> bytes = writer.GetBuffer();
  for (auto _ : state) {
    cnt::CBufReader reader(bytes);
    uint32_t sum = 0;
    // The unsigned sum wraps (0 to 999,999 adds up to 499,999,500,000), which is defined
    // behaviour; it only keeps the reads alive.
    for (uint32_t i = 0; i < kValues; ++i) sum += reader.ReadUInt32();
    benchmark::DoNotOptimize(sum);
  }
}

void read_u32_peer(benchmark::State& state) {
  plain_buffer_t buffer;
  for (uint32_t i = 0; i < kValues; ++i) buffer.write_u32(i);
  for (auto _ : state) {
    buffer.rewind();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kValues; ++i) sum += buffer.read_u32();
    benchmark::DoNotOptimize(sum);
  }
}

void write_texts_ours(benchmark::State& state) {
  cnt::CBufWriter writer;
  for (auto _ : state) {
    writer.Reset();
    for (uint32_t i = 0; i < kTexts; ++i) writer.WriteString(kText);
    benchmark::DoNotOptimize(writer.GetArray()->data());
  }
}

void write_texts_peer(benchmark::State& state) {
  plain_buffer_t buffer;
  for (auto _ : state) {
    buffer.clear();
    for (uint32_t i = 0; i < kTexts; ++i) buffer.write_text(kText);
    benchmark::DoNotOptimize(&buffer);
  }
}

void read_texts_ours(benchmark::State& state) {
  cnt::CBufWriter writer;
  for (uint32_t i = 0; i < kTexts; ++i) writer.WriteString(kText);
  const boost::shared_ptr<cnt::array_t<char>> bytes = writer.GetBuffer();
  for (auto _ : state) {
    cnt::CBufReader reader(bytes);
    std::size_t total = 0;
    // Each pass adds 100,000 × 15 = 1,500,000.
    for (uint32_t i = 0; i < kTexts; ++i) total += reader.ReadString().size();
    benchmark::DoNotOptimize(total);
  }
}

void read_texts_peer(benchmark::State& state) {
  plain_buffer_t buffer;
  for (uint32_t i = 0; i < kTexts; ++i) buffer.write_text(kText);
  for (auto _ : state) {
    buffer.rewind();
    std::size_t total = 0;
    for (uint32_t i = 0; i < kTexts; ++i) total += buffer.read_text().size();
    benchmark::DoNotOptimize(total);
  }
}

// The names pair each case as ours and peer under one prefix, so the two sit side by side in the
// report.
BENCHMARK(write_u32_ours)->Name("buffer_write_1M_uint32/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(write_u32_peer)->Name("buffer_write_1M_uint32/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_u32_ours)->Name("buffer_read_1M_uint32/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_u32_peer)->Name("buffer_read_1M_uint32/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(write_texts_ours)->Name("buffer_write_100k_texts/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(write_texts_peer)->Name("buffer_write_100k_texts/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_texts_ours)->Name("buffer_read_100k_texts/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_texts_peer)->Name("buffer_read_100k_texts/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
