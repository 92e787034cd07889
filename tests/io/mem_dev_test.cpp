/*
 * Tests for mem_dev_tt, a read/write device with its own offset over a shared growable buffer, and
 * for mem_stream_tt, which serialises values through such a device. A typed suite runs the same
 * checks over the plain array and the secure-allocator array. The pooled buffer has its own
 * fixture because its default construction depends on the singleton registry.
 */
#include "io/mem_dev.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "io/mem_stream.h"
#include "support/what_of.h"
#include "text/singleton_manager.h"

namespace {

using array_t = cnt::array_t<char>;
using sec_array_t = cnt::array_t<char, crypto::sec_allocator_t<char>>;

template <class T>
boost::shared_ptr<T> buffer_of(const std::string& bytes) {
  // Builds a shared buffer of type T holding the given bytes, for devices that start with content.
  return boost::make_shared<T>(bytes.begin(), bytes.end());
}

template <class T>
std::string text_of(const T& buffer) {
  return std::string(buffer.begin(), buffer.end());
}

// The two array types behave alike; the pooled one is covered below.
template <class T>
class MemDev : public ::testing::Test {};
using ArrayTypes = ::testing::Types<array_t, sec_array_t>;
TYPED_TEST_SUITE(MemDev, ArrayTypes);

TYPED_TEST(MemDev, NewDeviceIsEmpty) {
  io::mem_dev_tt<TypeParam> device;
  char byte;
  EXPECT_EQ(0u, device.size());
  EXPECT_EQ(0u, device.tell());
  EXPECT_EQ(0u, device.read(&byte, 1));
  EXPECT_EQ(nullptr, device.current());
  // A new device has no buffer until something is written, so current is null and get_data_buffer
  // is empty.
  EXPECT_FALSE(device.get_data_buffer());
}

TYPED_TEST(MemDev, ReadsStopAtTheEnd) {
  io::mem_dev_tt<TypeParam> device;
  EXPECT_EQ(5u, device.write("abcde", 5));
  device.seek(0);
  char buffer[10] = {};
  EXPECT_EQ(5u, device.read(buffer, 10));
  EXPECT_EQ("abcde", std::string(buffer, 5));
  EXPECT_EQ(0u, device.remaining());
  EXPECT_EQ(0u, device.read(buffer, 10));
}

TYPED_TEST(MemDev, WritePastTheEndGrowsTheBuffer) {
  io::mem_dev_tt<TypeParam> device(buffer_of<TypeParam>("abcde"));
  device.seek(2);
  EXPECT_EQ('c', *device.current());
  // From offset 2, the six bytes overwrite "cde" and extend the five-byte buffer to 8, leaving the
  // offset at the end.
  EXPECT_EQ(6u, device.write("123456", 6));
  EXPECT_EQ("ab123456", text_of(*device.get_buffer()));
  EXPECT_EQ(8u, device.tell());

  // Overwriting inside the buffer does not change its size.
  device.seek(1);
  device.write("X", 1);
  EXPECT_EQ("aX123456", text_of(*device.get_buffer()));
}

TYPED_TEST(MemDev, SeekAndSkipRefuseToPassTheEnd) {
  io::mem_dev_tt<TypeParam> device(buffer_of<TypeParam>("abcde"));
  // Seeking past the size throws with the size, offset and target in the text, and leaves the
  // offset unchanged. Seeking exactly to the size is allowed.
  EXPECT_EQ(
      "Failed to seek memory stream pointer : out of the buffer (buffer size '5', current offset '0', seek "
      "offset "
      "'6').",
      what_of([&] { device.seek(6); }));
  EXPECT_EQ(0u, device.tell());
  device.seek(5);
  EXPECT_EQ(0u, device.remaining());

  device.seek(1);
  // Skip is relative. From 1, skipping 5 would reach 6, past the size of 5, while skipping 4 lands
  // exactly on the end.
  EXPECT_EQ(
      "Failed to seek memory stream pointer : out of the buffer (buffer size '5', current offset '1', seek "
      "size "
      "'5').",
      what_of([&] { device.skip(5); }));
  EXPECT_EQ(1u, device.tell());
  device.skip(4);
  EXPECT_EQ(5u, device.tell());
}

TYPED_TEST(MemDev, DevicesOverOneBufferKeepTheirOwnOffsets) {
  auto buffer = buffer_of<TypeParam>("abc");
  io::mem_dev_tt<TypeParam> writer(buffer), reader(buffer);
  writer.seek(3);
  writer.write("defg", 4);
  // The reader sees the writer's growth because both share one buffer while keeping separate
  // offsets.
  EXPECT_EQ(7u, reader.size());
  char bytes[8] = {};
  EXPECT_EQ(7u, reader.read(bytes, 8));
  EXPECT_EQ("abcdefg", std::string(bytes, 7));
}

TYPED_TEST(MemDev, StreamRoundTrip) {
  io::mem_stream_tt<TypeParam> out;
  out << uint32_t(7) << std::string("abc");
  // The number is written as four bytes, and the string as a four-byte length followed by its
  // bytes, 11 bytes in all.
  EXPECT_EQ(std::string("\x07\0\0\0\x03\0\0\0abc", 11), text_of(*out.get_buffer()));

  io::mem_stream_tt<TypeParam> in(out.get_buffer());
  uint32_t value = 0;
  std::string text;
  in >> value;
  // After the four-byte number, 7 of the 11 bytes remain.
  EXPECT_EQ(7u, in.remaining());
  in >> text;
  EXPECT_EQ(7u, value);
  EXPECT_EQ("abc", text);
  EXPECT_EQ(0u, in.remaining());
  // The stream's buffer and its device's buffer are the same object.
  EXPECT_EQ(out.get_buffer(), out.get_device()->get_buffer());
}

class PooledMemDev : public ::testing::Test {
 protected:
  boost::shared_ptr<io::block::bufs_pool_t> pool = boost::make_shared<io::block::bufs_pool_t>();
};

TEST_F(PooledMemDev, WritesGrowThePooledBufferAndExposeIt) {
  auto buffer = boost::make_shared<io::block::CPooledBuf>(0, pool);
  io::mem_dev_tt<io::block::CPooledBuf> device(buffer);
  // The pooled device exposes the very buffer it was given.
  EXPECT_EQ(buffer, device.get_data_buffer());
  device.write("abcde", 5);
  device.seek(2);
  device.write("123456", 6);
  EXPECT_EQ(8u, buffer->size());
  EXPECT_EQ("ab123456", std::string(static_cast<const char*>(buffer->data()), buffer->size()));

  io::mem_stream_tt<io::block::CPooledBuf> in(buffer);
  char bytes[8];
  EXPECT_EQ(8u, in.read_exact(bytes, 8));
}

TEST_F(PooledMemDev, DefaultConstructionNeedsTheSingletonRegistry) {
  // Default construction takes its pool from the singleton registry, so it throws before Init and
  // works after it. The registry is disposed again once the check is done.
  EXPECT_THROW(io::mem_stream_tt<io::block::CPooledBuf>(), util::CSingletonManagerIsNotInitializedExc);
  util::CSingletonManager::Init();
  io::mem_stream_tt<io::block::CPooledBuf> stream;
  stream << uint16_t(1);
  EXPECT_EQ(2u, stream.get_buffer()->size());
  EXPECT_EQ(io::block::bufs_pool_t::instance(), stream.get_buffer()->GetPool());
  util::CSingletonManager::Dispose();
}

TEST(MemStream, WipingArrayCopiesItsBytesWhenItGrows) {
  io::mem_stream_tt<sec_array_t> stream;
  const std::string secret(100, 's');
  // Fifty writes of 100 bytes force several regrowths, and all 5000 bytes must survive each copy.
  for (int i = 0; i < 50; ++i) stream.write_exact(secret.data(), secret.size());
  EXPECT_EQ(5000u, stream.get_buffer()->size());
  EXPECT_EQ(std::string(5000, 's'), text_of(*stream.get_buffer()));
}

}  // namespace
