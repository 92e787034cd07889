/*
 * Tests for CExceptionMessage, which carries a serialised exception as a byte blob over a stream,
 * and for the lookups that name message classes and field keys. A message is created from an
 * exception or a text and serialised to a memory stream. It is read back with the caller supplying
 * the sequence number and a buffer pool. Rethrow rebuilds the original exception and adds a trace
 * naming that sequence number. The name tests compare fixed tables against lists kept here and
 * check that concurrent first lookups all see the full table.
 */
#include "io/message/exception_message.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/message/message.h"
#include "message_test_support.h"
#include "support/what_of.h"

namespace {

using namespace io::message;
using message_test::from_hex;
using message_test::memory_stream_t;
using message_test::to_hex;

// One pool shared by every test here, passed to Serialize and Deserialize.
const boost::shared_ptr<io::block::bufs_pool_t> g_pool = message_test::private_pool();

TEST(ExceptionMessage, CarriesARuntimeExceptionAcrossADevice) {
  // A runtime exception with a code and one trace line, both of which must survive the round trip.
  exc::runtime_exc_t sent(std::string("disk full"), 28);
  sent.add_trace("writing block 4");

  memory_stream_t memory;
  CExceptionMessage::Create(sent, 7)->Serialize(memory.stream, g_pool);
  // Rewinds the device so Deserialize reads from the start of what Serialize wrote.
  memory.device->seek(0);
  const auto received = CExceptionMessage::Deserialize(memory.stream, 7, g_pool);
  // The sequence number comes from the Deserialize argument, and an exception message has class 1.
  EXPECT_EQ(7u, received->GetId().SequenceNumber);
  EXPECT_EQ(1u, received->GetId().MessageClass);
  EXPECT_EQ("Class: Exception message, Sequence: 7", received->ToString());

  try {
    received->Rethrow();
  } catch (const exc::runtime_exc_t& e) {
    // Rethrow keeps the code and appends a trace line carrying the sequence number.
    EXPECT_EQ(28, e.get_code());
    EXPECT_EQ(
        "disk full\n--tr:writing block 4\n--tr:Regenerating unhandled exception (from remote side). Message "
        "sequence "
        "number: [7]",
        std::string(e.what()));
  }
  // GetException rebuilds the exception without the trace that Rethrow adds.
  EXPECT_STREQ("disk full\n--tr:writing block 4", received->GetException()->what());
}

TEST(ExceptionMessage, AnEmptyBlobTravelsAndFailsOnRethrow) {
  const CExceptionMessage empty(boost::make_shared<cnt::array_t<char>>(), 3);
  memory_stream_t memory;
  empty.Serialize(memory.stream, g_pool);
  // An empty blob serialises as a four-byte zero length and nothing else.
  EXPECT_EQ("00 00 00 00", to_hex(*memory.bytes));
  memory.device->seek(0);
  const auto back = CExceptionMessage::Deserialize(memory.stream, 3, g_pool);
  EXPECT_TRUE(back->GetBlob()->empty());
  // The empty blob is accepted on reading but cannot become an exception. Rethrow still adds its
  // trace, while GetException reports the bare error.
  EXPECT_EQ(
      "Exception blob is too small\n--tr:Regenerating unhandled exception (from remote side). Message "
      "sequence "
      "number: [3]",
      what_of([&] { back->Rethrow(); }));
  EXPECT_EQ("Exception blob is too small", what_of([&] { back->GetException(); }));
}

TEST(ExceptionMessage, TextsAndForgedLengths) {
  // A message built from plain text rethrows that text with the same trailing trace, here for
  // sequence 0.
  EXPECT_EQ("x\n--tr:Regenerating unhandled exception (from remote side). Message sequence number: [0]",
            what_of([] { CExceptionMessage::Create("x", 0)->Rethrow(); }));

  // A forged length prefix is rejected as invalid.
  memory_stream_t huge(from_hex("01 00 40 1F"));
  EXPECT_EQ("Invalid length of the binary data '524288001'.",
            what_of([&] { CExceptionMessage::Deserialize(huge.stream, 1, g_pool); }));
  // A length larger than the bytes that follow fails with the short-read message.
  memory_stream_t cut(from_hex("08 00 00 00 02 00 00 00"));
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (4) than expected (8).",
            what_of([&] { CExceptionMessage::Deserialize(cut.stream, 1, g_pool); }));
  memory_stream_t any(from_hex("00 00 00 00"));
  // A null pool is rejected with a message naming the pointer type. Only that part of the text is
  // checked.
  EXPECT_NE(std::string::npos, what_of([&] {
                                 CExceptionMessage::Deserialize(any.stream, 1,
                                                                boost::shared_ptr<io::block::bufs_pool_t>());
                               }).find("boost::shared_ptr<io::block::bufs_pool_t> is null"));
}

TEST(MessageNames, ClassNames) {
  const std::map<uint32_t, std::string> names = {
      {0, "Generic message"},
      {1, "Exception message"},
      {2, "Unknown message class (2)"},
      {99, "Unknown message class (99)"},
      {100, "NAS Main extent message"},
      {101, "NAS Main Meta extent message"},
      {102, "NAS Main Data extent message"},
      {103, "NAS Secondary extent message"},
      {104, "NAS Secondary Meta extent message"},
      {105, "NAS Secondary Data extent message"},
      {106, "NAS Proxy message"},
      {107, "NAS Master message"},
      {108, "Unknown message class (108)"},
      {0xFFFFFFFF, "Unknown message class (4294967295)"},
  };
  // Classes 0, 1 and 100 to 107 have names. Every other value, up to the largest uint32_t, gets
  // the generic text with the number in decimal.
  for (const auto& entry : names) EXPECT_EQ(entry.second, GetMessageClassName(entry.first)) << entry.first;
}

// The names as the protocol lists them, copied here rather than from the code.
TEST(MessageNames, FieldKeyNames) {
  const char* const k0954[] = {
      "MessageId",        "MessageType", "State",        "Offset",          "Length",
      "ResLen",           "Buffer",      "BufPos",       "RemoteFilePath",  "TargetFileId",
      "BlockId",          "AbortFlag",   "ShutdownFlag", "CliSrvCommand",   "BackupFileId",
      "FilePathInBackup", "FileSize",    "FileMeta",     "AsyncAccessorId", "Scsi_Id",
      "Scsi_MessageId",   "ItemPath",    "WorkerId",     "ItemId",          "DebugTrace"};
  const char* const k0A00[] = {"NAS_MessageType",      "NAS_SenderMessageType", "NAS_MetaSectionId",
                               "NAS_ProcId",           "NAS_ProtocolVersion",   "NAS_Exception",
                               "NAS_Message",          "NAS_CompressedMessage", "NAS_RawData",
                               "NAS_CompressedRawData"};
  const char* const k0B00[] = {"FileSystemCommand",
                               "VolumeLabel",
                               "VolumeTotalSize",
                               "VolumeFreeSize",
                               "FileName",
                               "FileAttributes",
                               "SecurityDescriptor",
                               "SecurityDescriptorSize",
                               "FileCreateOptions",
                               "FileGrantedAccess",
                               "FileAllocationSize",
                               "FileInfo",
                               "FileHandle",
                               "FileReplaceAttr",
                               "FileBuffer",
                               "FileWriteToEnd",
                               "FileConstrainedIo",
                               "FileSecurityInfo",
                               "FilePattern",
                               "FileMarker",
                               "ReadDirectoryList",
                               "DirectoryMountBrowserErrorCode",
                               "NewFileName",
                               "ReplaceIfExists",
                               "FileSetAllocationSize",
                               "FileSystemCommandResultCode",
                               "FileDestBufferPointer",
                               "FileSystemCommandResultDescription",
                               "CreateTimeOption",
                               "AccessTimeOption",
                               "WriteTimeOption",
                               "ChangeTimeOption",
                               "CleanupFlag",
                               "StreamInfoList",
                               "ReparseDataBuffer",
                               "IsReparsePoint",
                               "IsDirectory"};
  struct Group {
    uint32_t base;
    const char* const* names;
    size_t count;
  };
  // Each group's keys are its base plus a 1-based index, so these counts must match the arrays
  // above.
  const Group groups[] = {{0x09540000, k0954, 25}, {0x0A000000, k0A00, 10}, {0x0B000000, k0B00, 37}};
  size_t named = 0;
  for (const Group& g : groups) {
    for (size_t i = 0; i < g.count; ++i, ++named) {
      // The first key of a group is base + 1, so index i maps to base + 1 + i.
      EXPECT_EQ(g.names[i], GetFieldKeyName(g.base + 1 + static_cast<uint32_t>(i)));
    }
    // The value just past each group's last name is unknown, which shows the lists are complete at
    // their ends.
    EXPECT_EQ(GetFieldKeyName(g.base + 1 + static_cast<uint32_t>(g.count)).substr(0, 8), "Unknown[");
  }
  EXPECT_EQ("DeleteFlag", GetFieldKeyName(0x0C000001));
  // 25 + 10 + 37 = 72 names are checked across the three groups.
  EXPECT_EQ(72u, named);
  EXPECT_EQ("Unknown[0x0000002a]", GetFieldKeyName(42));
  // Unknown keys print as eight hex digits, and a group's base itself has no name.
  EXPECT_EQ("Unknown[0x09540000]", GetFieldKeyName(0x09540000));
}

// The first lookups race to fill the table: every thread sees the whole table. CTest runs each test
// in a process of its own, so there these are the process's first lookups.
TEST(MessageNames, FirstLookupsFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> seen(8);
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread looks up keys from two different groups, so a partly filled table would show up
    // as a wrong or Unknown name.
    threads.emplace_back([&seen, i] { seen[i] = GetFieldKeyName(0x0C000001) + GetFieldKeyName(0x0954000C); });
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ("DeleteFlagAbortFlag", s);
}

}  // namespace
