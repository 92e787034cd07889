/*
 * Checks the byte layout that FileInfo::Serialize writes, and that the FileInfo stream constructor
 * and DeSerialize read back, for record versions 0 and 1. Write and Read wrap a memory stream, so
 * each test can edit raw bytes between the two steps, and PutWord patches one 32-bit word in
 * place. The offset constants describe only a default version 0 record, so every test that patches
 * at them starts from Write(FileInfo(), 0). Failure tests compare the full text of the thrown
 * exception, where each enclosing reader adds its own "--tr:" line.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "fs/file_info.h"
#include "io/mem_stream.h"

namespace {

typedef io::mem_stream_tt<cnt::array_t<char>> stream_t;

// Returns a copy of the stream's whole buffer, so later edits to the bytes never reach the stream.
cnt::array_t<char> Write(const FileInfo& info, int32_t version) {
  stream_t out;
  info.Serialize(out, version);
  return *out.get_buffer();
}

FileInfo Read(const cnt::array_t<char>& bytes, int32_t version) {
  // The stream reads from its own shared copy of bytes, so the caller's array stays unchanged.
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes));
  return FileInfo(in, version);
}

// Copies the word in the machine's byte order; offset plus four must lie inside bytes, since
// nothing here checks it.
void PutWord(cnt::array_t<char>& bytes, size_t offset, uint32_t word) {
  std::memcpy(bytes.data() + offset, &word, sizeof word);
}

// Offsets in the form of a default record written with version 0.
const size_t kMetaOffset = 36;
// 36 + 8 + 24 + 12 + 12 + 8 = 100, where the four magic bytes "acld" begin, leaving 20 bytes of
// the 120-byte record after them.
const size_t kAclOffset = kMetaOffset + 8 + 24 + 12 + 12 + 8;

TEST(FileInfoBinaryForm, DefaultRecordSizesByVersion) {
  const cnt::array_t<char> v0 = Write(FileInfo(), 0);
  ASSERT_EQ(120u, v0.size());
  cnt::array_t<char> head(36, 0);
  // Apart from this word at offset 4, holding EOther, every byte of a default head is zero.
  PutWord(head, 4, EOther);
  EXPECT_EQ(head, cnt::array_t<char>(v0.begin(), v0.begin() + 36));
  EXPECT_EQ("acld", std::string(v0.data() + kAclOffset, 4));
  // Version 1 writes 132 bytes, 12 more than version 0 for the same default record.
  EXPECT_EQ(36u + 96u, Write(FileInfo(), 1).size());
}

TEST(FileInfoBinaryForm, NotValidNameIsStillWrittenAndReadBack) {
  FileInfo info;
  info.name.value = "ab";
  const cnt::array_t<char> bytes = Write(info, 0);
  // Flag word 0 (not valid), then a length of 2, then the two bytes, starting at offset 16.
  const cnt::array_t<char> name_field = {0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(name_field, cnt::array_t<char>(bytes.begin() + 16, bytes.begin() + 26));
  const FileInfo back = Read(bytes, 0);
  EXPECT_FALSE(back.name.valid);
  EXPECT_EQ("ab", back.name.value);
}

TEST(FileInfoBinaryForm, FlagWordTwoIsNotValidForFieldsButPresentForAclTexts) {
  cnt::array_t<char> bytes = Write(FileInfo(), 0);
  // Word 0 is the type's flag; 2 does not count as valid there, so the type reads back as not
  // valid.
  PutWord(bytes, 0, 2);
  // The access ACL flag becomes 2 and gains a length and one byte.
  PutWord(bytes, kAclOffset + 4, 2);
  const cnt::array_t<char> text = {1, 0, 0, 0, 'x'};
  // The text goes just after the access ACL flag, which sits right after the four-byte magic.
  bytes.insert(bytes.begin() + kAclOffset + 8, text.begin(), text.end());
  const FileInfo back = Read(bytes, 0);
  EXPECT_FALSE(back.type.valid);
  ASSERT_TRUE(back.meta.acl.GetAccessAcl());
  EXPECT_EQ("x", *back.meta.acl.GetAccessAcl());
}

TEST(FileInfoBinaryForm, FullRecordRoundTripsWithNanoseconds) {
  FileInfo info;
  info.type.Set(ESymbolicLink);
  info.linkCount.Set(3);
  info.name.Set("name");
  // Above 32 bits, so a cut to a 32-bit word would show.
  info.size.Set(0x123456789ULL);
  info.meta.attributes.Set(CFileAttributes(0x200 | 0x20));
  info.meta.creationTime = CUtcDateTime(1500000000, 1);
  info.meta.modificationTime = CUtcDateTime(1600000000, 999999999);
  info.meta.accessTime = CUtcDateTime(1550000000, 5);
  // All upper 32 bits and the top bit of the lower half are set, so any loss of sign or width
  // would show.
  info.meta.uid.Set(0xFFFFFFFF80000000ULL);
  info.meta.gid.Set(7);
  info.meta.mode.Set(4755);
  info.meta.acl = CPosixAclValue(std::string(), std::string("d:u::rwx"));
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("n", cnt::array_t<char>(300, 'v')));
  info.meta.xattrs.Set(xattrs);
  info.meta.blob = cnt::array_t<char>(5, 'b');

  const cnt::array_t<char> bytes = Write(info, 1);
  const FileInfo back = Read(bytes, 1);
  // Writing what was read gives the same bytes, so no field is lost or altered on the way.
  EXPECT_EQ(bytes, Write(back, 1));
  EXPECT_EQ(info.meta.modificationTime, back.meta.modificationTime);
  EXPECT_EQ(999999999u, back.meta.modificationTime.GetNanoseconds());
  EXPECT_EQ(info.meta.xattrs, back.meta.xattrs);
  EXPECT_EQ(info.meta.blob, back.meta.blob);
  EXPECT_EQ(info.meta.acl, back.meta.acl);
  EXPECT_EQ(0x220u, back.meta.attributes.value.GetValue());
}

// Kept as stored records have always behaved: a reused record keeps what the stream does not carry.
TEST(FileInfoBinaryForm, ReusedRecordKeepsXattrsAndBlobTheStreamLacks) {
  FileInfo record;
  PosixXattrs xattrs;
  xattrs.Add(PosixXattrs::Item("n", cnt::array_t<char>(1, 'v')));
  record.meta.xattrs.Set(xattrs);
  record.meta.blob = cnt::array_t<char>(2, 'z');
  // A default version 0 record, whose last word is a zero blob length.
  stream_t in(boost::make_shared<cnt::array_t<char>>(Write(FileInfo(), 0)));
  record.DeSerialize(in, 0);
  EXPECT_TRUE(record.meta.xattrs.valid);
  EXPECT_EQ(xattrs, record.meta.xattrs.value);
  EXPECT_EQ(cnt::array_t<char>(2, 'z'), record.meta.blob);
}

TEST(FileInfoBinaryForm, AForgedBlobLengthLeavesTheBlobAsItWas) {
  cnt::array_t<char> bytes = Write(FileInfo(), 0);
  // The blob claims almost 4 GiB and brings one byte.
  PutWord(bytes, bytes.size() - 4, 0xFFFFFFF0u);
  bytes.push_back('b');
  stream_t in(boost::make_shared<cnt::array_t<char>>(bytes));
  FileInfo info;
  info.meta.blob = cnt::array_t<char>{'o', 'l', 'd'};
  EXPECT_THROW(info.DeSerialize(in, 0), exc::exc_base_t);
  EXPECT_EQ((cnt::array_t<char>{'o', 'l', 'd'}), info.meta.blob);
  // A capacity of 3 shows the blob was not resized for the claimed length before the read failed.
  EXPECT_EQ(3u, info.meta.blob.capacity());
}

TEST(FileInfoBinaryForm, FailuresCollectTheEntriesOfEveryEnclosingForm) {
  cnt::array_t<char> bad_magic = Write(FileInfo(), 0);
  // Breaks the first byte of the ACL magic.
  bad_magic[kAclOffset] = 'X';
  cnt::array_t<char> short_blob = Write(FileInfo(), 0);
  PutWord(short_blob, short_blob.size() - 4, 5);
  short_blob.push_back('b');
  struct Case {
    cnt::array_t<char> bytes;
    std::string expected;
  } cases[] = {
      {bad_magic,
       "Invalid ACL data.\n--tr:Failed to unserialize ACL data into stream.\n--tr:Failed to deserialize file "
       "metadata.\n--tr:Failed to deserialize file info."},
      {short_blob,
       "Failed to retrieve value from the binary stream: received less bytes (1) than expected "
       "(5).\n--tr:Failed "
       "to deserialize file metadata.\n--tr:Failed to deserialize file info."},
      {cnt::array_t<char>(bad_magic.begin(), bad_magic.begin() + kMetaOffset + 6),
       "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4).\n"
       "CFileAttributes::DeSerialize: Can't deserialize data.\n--tr:Failed to deserialize file "
       "metadata.\n--tr:"
       "Failed to deserialize file info."},
  };
  // The third case cuts the record six bytes into the metadata, leaving two of the four bytes the
  // attribute reader asks for; the attributes' own line joins with a plain newline, not "--tr:".
  for (const Case& c : cases) {
    try {
      Read(c.bytes, 0);
      // ADD_FAILURE rather than FAIL lets the loop go on to the remaining cases.
      ADD_FAILURE() << c.expected;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.expected, std::string(e.what()));
    }
  }
}

}  // namespace
