/*
 * Tests CFileAttributes, a 32-bit flag word with one accessor per bit, and its four-byte binary
 * form on an in-memory stream. FromRaw masks the word to the defined flags, while the constructor,
 * Add and Remove keep every bit, and GetValidBits reports only the defined ones.
 */
#include "fs/file_attributes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "io/mem_stream.h"

namespace {

typedef io::mem_stream_tt<cnt::array_t<char>> stream_t;

TEST(FileAttributes, FromRawKeepsOnlyDefinedFlags) {
  struct Case {
    uint32_t raw;
    uint32_t expected;
  } cases[] = {{0xFFFFFFFF, 0x75B7}, {0x200, 0}, {0x800, 0}, {0x40, 0}, {0x8000, 0}, {0x21, 0x21}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, CFileAttributes::FromRaw(c.raw).GetValue()) << c.raw;
}

TEST(FileAttributes, EachAccessorTestsItsOwnBit) {
  typedef bool (CFileAttributes::*accessor_t)() const;
  struct Case {
    uint32_t bit;
    accessor_t accessor;
  } cases[] = {
      {0x1, &CFileAttributes::IsReadOnly},     {0x2, &CFileAttributes::IsHidden},
      {0x4, &CFileAttributes::IsSystem},       {0x20, &CFileAttributes::IsArchive},
      {0x80, &CFileAttributes::IsNormal},      {0x100, &CFileAttributes::IsTemporary},
      {0x1000, &CFileAttributes::IsOffline},   {0x2000, &CFileAttributes::IsNotContentIndexed},
      {0x10, &CFileAttributes::IsDirectory},   {0x400, &CFileAttributes::IsReparsePoint},
      {0x4000, &CFileAttributes::IsEncrypted},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE((CFileAttributes(c.bit).*c.accessor)()) << c.bit;
    // The complement sets every other bit, so each accessor must test its own bit alone.
    EXPECT_FALSE((CFileAttributes(~c.bit).*c.accessor)()) << c.bit;
  }
  EXPECT_FALSE(CFileAttributes(0x7F).IsNormal());
}

TEST(FileAttributes, AddRemoveAndClearWorkOnTheRawWord) {
  CFileAttributes attributes(0x200);
  attributes.Add(0x3);
  attributes.Remove(0x1);
  EXPECT_EQ(0x202u, attributes.GetValue());
  // The raw value keeps 0x200, while GetValidBits masks it out.
  EXPECT_EQ(0x2u, attributes.GetValidBits());
  attributes = 0x10u;
  EXPECT_TRUE(attributes.IsDirectory());
  attributes.Clear();
  EXPECT_EQ(0u, attributes.GetValue());
}

TEST(FileAttributes, UndefinedBitsSurviveTheBinaryForm) {
  stream_t out;
  CFileAttributes(0x200).Serialize(out);
  // The word is written as four bytes, least significant first.
  EXPECT_EQ(cnt::array_t<char>({0x00, 0x02, 0x00, 0x00}), *out.get_buffer());

  stream_t in(out.get_buffer());
  const CFileAttributes back = CFileAttributes::DeSerializeNew(in);
  EXPECT_EQ(0x200u, back.GetValue());
  // The undefined bit comes back from the stream, and GetValidBits still leaves it out.
  EXPECT_EQ(0u, back.GetValidBits());
}

TEST(FileAttributes, ShortReadNamesTheCountsAndTheStep) {
  // A stream of only two bytes makes the four-byte read fail; the error gives both counts and then
  // names the DeSerialize step.
  stream_t in(boost::make_shared<cnt::array_t<char>>(2, 1));
  CFileAttributes attributes;
  try {
    attributes.DeSerialize(in);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ(
        "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4).\n"
        "CFileAttributes::DeSerialize: Can't deserialize data.",
        std::string(e.what()));
  }
}

}  // namespace
