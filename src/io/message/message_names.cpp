/*
 * Gives readable names for log and error text to message classes and to the 32-bit field keys used
 * in messages. Class names come from a fixed switch, and any other class gets a numbered "unknown"
 * name. Field-key names come from a static table that is copied into a map on the first call to
 * GetFieldKeyName. That map is guarded by a lock for the first fill only and is read without the
 * lock afterwards. Neither function throws for an unknown value; each returns a fallback name
 * instead.
 */
#include <atomic>
#include <cerrno>
#include <map>
#include <string>

#include "io/message/message.h"
#include "synch/critical_section.h"
#include "synch/synchronize.h"
#include "text/format_message.h"
#include "text/hex_text.h"

namespace io {
namespace message {

namespace {

// One row of the static name table: a wire key and the text shown for it.
struct field_key_t {
  uint32_t key;
  const char* name;
};

// Source rows for the lookup map. Order does not matter, because the map sorts by key.
const field_key_t kFieldKeys[] = {
    {0x09540001, "MessageId"},
    {0x09540002, "MessageType"},
    {0x09540003, "State"},
    {0x09540004, "Offset"},
    {0x09540005, "Length"},
    {0x09540006, "ResLen"},
    {0x09540007, "Buffer"},
    {0x09540008, "BufPos"},
    {0x09540009, "RemoteFilePath"},
    {0x0954000A, "TargetFileId"},
    {0x0954000B, "BlockId"},
    {0x0954000C, "AbortFlag"},
    {0x0954000D, "ShutdownFlag"},
    {0x0954000E, "CliSrvCommand"},
    {0x0954000F, "BackupFileId"},
    {0x09540010, "FilePathInBackup"},
    {0x09540011, "FileSize"},
    {0x09540012, "FileMeta"},
    {0x09540013, "AsyncAccessorId"},
    {0x09540014, "Scsi_Id"},
    {0x09540015, "Scsi_MessageId"},
    {0x09540016, "ItemPath"},
    {0x09540017, "WorkerId"},
    {0x09540018, "ItemId"},
    {0x09540019, "DebugTrace"},
    {0x0A000001, "NAS_MessageType"},
    {0x0A000002, "NAS_SenderMessageType"},
    {0x0A000003, "NAS_MetaSectionId"},
    {0x0A000004, "NAS_ProcId"},
    {0x0A000005, "NAS_ProtocolVersion"},
    {0x0A000006, "NAS_Exception"},
    {0x0A000007, "NAS_Message"},
    {0x0A000008, "NAS_CompressedMessage"},
    {0x0A000009, "NAS_RawData"},
    {0x0A00000A, "NAS_CompressedRawData"},
    {0x0B000001, "FileSystemCommand"},
    {0x0B000002, "VolumeLabel"},
    {0x0B000003, "VolumeTotalSize"},
    {0x0B000004, "VolumeFreeSize"},
    {0x0B000005, "FileName"},
    {0x0B000006, "FileAttributes"},
    {0x0B000007, "SecurityDescriptor"},
    {0x0B000008, "SecurityDescriptorSize"},
    {0x0B000009, "FileCreateOptions"},
    {0x0B00000A, "FileGrantedAccess"},
    {0x0B00000B, "FileAllocationSize"},
    {0x0B00000C, "FileInfo"},
    {0x0B00000D, "FileHandle"},
    {0x0B00000E, "FileReplaceAttr"},
    {0x0B00000F, "FileBuffer"},
    {0x0B000010, "FileWriteToEnd"},
    {0x0B000011, "FileConstrainedIo"},
    {0x0B000012, "FileSecurityInfo"},
    {0x0B000013, "FilePattern"},
    {0x0B000014, "FileMarker"},
    {0x0B000015, "ReadDirectoryList"},
    {0x0B000016, "DirectoryMountBrowserErrorCode"},
    {0x0B000017, "NewFileName"},
    {0x0B000018, "ReplaceIfExists"},
    {0x0B000019, "FileSetAllocationSize"},
    {0x0B00001A, "FileSystemCommandResultCode"},
    {0x0B00001B, "FileDestBufferPointer"},
    {0x0B00001C, "FileSystemCommandResultDescription"},
    {0x0B00001D, "CreateTimeOption"},
    {0x0B00001E, "AccessTimeOption"},
    {0x0B00001F, "WriteTimeOption"},
    {0x0B000020, "ChangeTimeOption"},
    {0x0B000021, "CleanupFlag"},
    {0x0B000022, "StreamInfoList"},
    {0x0B000023, "ReparseDataBuffer"},
    {0x0B000024, "IsReparsePoint"},
    {0x0B000025, "IsDirectory"},
    {0x0C000001, "DeleteFlag"},
};

// Filled once, on the first lookup, under the lock; read without it once the flag is set. The flag
// is stored with release after the map is complete and loaded with acquire before it is read.
std::map<uint32_t, std::string> g_field_key_names;
std::atomic<bool> g_field_key_names_filled(false);
const boost::shared_ptr<synch::CAbstractLock> g_field_key_names_lock = synch::CCriticalSection::Create();

}  // namespace

// Only classes 0, 1 and 100 to 107 have fixed names. Any other class, 108 for example, is named by
// its number inside the "Unknown message class" text.
std::string GetMessageClassName(uint32_t message_class) {
  switch (message_class) {
    case 0:
      return "Generic message";
    case 1:
      return "Exception message";
    case 100:
      return "NAS Main extent message";
    case 101:
      return "NAS Main Meta extent message";
    case 102:
      return "NAS Main Data extent message";
    case 103:
      return "NAS Secondary extent message";
    case 104:
      return "NAS Secondary Meta extent message";
    case 105:
      return "NAS Secondary Data extent message";
    case 106:
      return "NAS Proxy message";
    case 107:
      return "NAS Master message";
    default:
      break;
  }
  // errno is saved and restored around the formatting, so a caller that reads errno after naming a
  // class still sees its own value.
  const int saved_errno = errno;
  std::string name = util::format_message("Unknown message class (%1)", message_class);
  errno = saved_errno;
  return name;
}

std::string GetFieldKeyName(uint32_t key) {
  // Fast path: once the acquire load sees true, the filled map is visible, and no lock is taken.
  if (!g_field_key_names_filled.load(std::memory_order_acquire)) {
    synch::WSynchronize guard(g_field_key_names_lock);
    // This is checked again under the lock because another thread may have filled the map while
    // this one waited. Relaxed ordering is enough here because the lock orders the two threads.
    if (!g_field_key_names_filled.load(std::memory_order_relaxed)) {
      // emplace does not overwrite, so a key that appears twice in the table keeps the name from
      // its first row.
      for (const field_key_t& entry : kFieldKeys) g_field_key_names.emplace(entry.key, entry.name);
      g_field_key_names_filled.store(true, std::memory_order_release);
    }
  }
  const auto found = g_field_key_names.find(key);
  if (found != g_field_key_names.end()) return found->second;
  // A key missing from the table is not an error: its hex text is placed inside an "Unknown[0x…]"
  // name.
  return "Unknown[0x" + util::to_hex(key) + "]";
}

}  // namespace message
}  // namespace io
