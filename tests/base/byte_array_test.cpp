/*
 * Tests for cnt::array_t. A default array has no storage and a null data pointer. Growing appends
 * zero bytes, and shrinking lowers the size while keeping the capacity and the storage address.
 * The variant built on crypto::sec_allocator_t stores, extends and zero-fills bytes in the same
 * way.
 */
#include "base/byte_array.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

#include "base/sec_allocator.h"

namespace {

TEST(ByteArray, NewEmptyArrayOwnsNoStorage) {
  cnt::array_t<char> array;
  EXPECT_EQ(array.size(), 0u);
  EXPECT_EQ(array.data(), nullptr);
}

TEST(ByteArray, GrowingAppendsZeroBytesAndShrinkingKeepsTheStorage) {
  auto array = boost::make_shared<cnt::array_t<char>>(3, 'x');
  array->resize(5);
  EXPECT_EQ(std::string(array->begin(), array->end()), std::string("xxx\0\0", 5));

  const auto capacity = array->capacity();
  const char* storage = array->data();
  array->resize(1);
  EXPECT_EQ(array->size(), 1u);
  EXPECT_EQ(array->capacity(), capacity);
  EXPECT_EQ(array->data(), storage);
}

TEST(ByteArray, WipingVariantHoldsBytesLikeThePlainOne) {
  cnt::array_t<char, crypto::sec_allocator_t<char>> secret(4, 'k');
  secret.push_back('!');
  EXPECT_EQ(std::string(secret.begin(), secret.end()), "kkkk!");
  secret.resize(7);
  EXPECT_EQ(secret[6], '\0');
}

}  // namespace
