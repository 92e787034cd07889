/*
 * Maps event ids to display names through one table built on first use. Each add_ function fills
 * its own id ranges, mostly with add_run for consecutive names and add_pairs for enter and exit
 * families, and some with loops that compose a name from a prefix, an operation and a phase.
 * GetEventName looks the id up and, for an id the table lacks, falls back to unnamed, which writes
 * the id in decimal, behind a group prefix for a few groups.
 */
#include "perf/perf_event_names.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

#include "perf/perf_event.h"
#include "text/number_text.h"

namespace perf {

namespace {

// Keyed by the signed id that CPerfEvent::GetId returns.
typedef std::unordered_map<int32_t, std::string> name_table_t;

// Names for consecutive ids from `first`.
void add_run(name_table_t& table, int32_t first, std::initializer_list<const char*> names) {
  // first is a copy, so each name takes the next id: add_run(table, 0x0801, {a, b}) gives a at
  // 0x0801 and b at 0x0802. emplace leaves an id already present unchanged, so on a clash the
  // earlier build step would win.
  for (const char* name : names) table.emplace(first++, name);
}

// Families of enter and exit pairs: prefix + step + enter at first + 2k, prefix + step + exit at
// first + 2k + 1, for the k-th step.
void add_pairs(name_table_t& table, int32_t first, const std::string& prefix,
               std::initializer_list<const char*> steps, const char* enter, const char* exit) {
  for (const char* step : steps) {
    // With first 0x20F0, prefix "EDataFile", steps {"Create", "Open"}, "Enter" and "Exit", this
    // gives EDataFileCreateEnter at 0x20F0, EDataFileCreateExit at 0x20F1, EDataFileOpenEnter at
    // 0x20F2 and EDataFileOpenExit at 0x20F3.
    table.emplace(first++, prefix + step + enter);
    table.emplace(first++, prefix + step + exit);
  }
}

void add_single_ids(name_table_t& table) {
  add_run(table, 0x0501,
          {"reader thread (enter)", "reader thread (exit)", "digest calc thread (enter)",
           "compressor thread (enter)"});
  add_run(table, 0x0701,
          {"VDDK wrapper (enter)", "VDDK wrapper (exit)", "VDDK command (enter)", "VDDK command (exit)"});
  add_run(table, 0x0801, {"Digest calculation (enter)", "Digest calculation (exit)"});
  add_run(table, 0x0901, {"Processor workload percent"});
  add_run(table, 0x0A01, {"Memory usage bytes"});
  add_run(table, 0x1701, {"VMFS SAN disk read (enter)", "VMFS SAN disk read (exit)"});
  // The 29 socket names take 0x1501 through 0x151D in the order listed.
  add_run(table, 0x1501,
          {"PERFSOCK_PREREAD",
           "PERFSOCK_POSTREAD",
           "PERFSOCK_PREWRITE",
           "PERFSOCK_POSTWRITE",
           "PERFSOCK_AFTERWRITESLEEP",
           "PERFSOCK_SOCKETALREADYCLOSED",
           "PERFSOCK_PRESOCKETCLOSE",
           "PERFSOCK_AFTERSOCKETCLOSE",
           "PERFSOCK_ONSOCKETEXCEPTION",
           "PERFSOCK_PRESOCKETIOCTL",
           "PERFSOCK_POSTSOCKETIOCTL",
           "PERFSOCK_PRESHUTDOWN",
           "PERFSOCK_POSTSHUTDOWN",
           "PERFSOCK_POSTACCEPT",
           "PERFSOCK_ACCEPTFAILURE",
           "PERFSOCK_SELECTFAILURE",
           "PERFSOCK_WSAEVENTSELECT",
           "PERFSOCK_SOCKETEVENTCLOSED",
           "PERFSOCK_EMPTYSOCKETCREATED",
           "PERFSOCK_PRECONNECT",
           "PERFSOCK_POSTCONNECT",
           "PERFSOCK_CONNECTFAILURE",
           "PERFSOCK_POSTWSASTARTUP",
           "PERFSOCK_WSACLEANUP",
           "PERFSOCK_IOSERVICECREATE",
           "PERFSOCK_IOSERVICECLOSE",
           "PERFSOCK_HOOKWSASTARTUP",
           "PERFSOCK_HOOKWSACLEANUP",
           "PERFSOCK_HOOKCONNECT"});
}

void add_file_operations(name_table_t& table) {
  // These eight names run 0x0101 to 0x0108; 0x0109 and 0x010A stay out of the table and show in
  // plain decimal, as do the other gaps between runs.
  add_run(table, 0x0101,
          {"seek (enter)", "seek (exit)", "read (enter)", "read (exit)", "write (enter)", "write (exit)",
           "flush (enter)", "flush (exit)"});
  add_run(table, 0x010B, {"read async (enter)", "read async (exit)", "read async (err)"});
  add_run(table, 0x0110, {"preallocate (enter)", "preallocate (exit)"});
  // 0x0203 lies between these two runs and is not named, so it shows as 515.
  add_run(table, 0x0201, {"CreateFile (enter)", "OpenFile (enter)"});
  add_run(table, 0x0204, {"CreateOrOpen (exit)", "Close (enter)", "Close (exit)"});
}

void add_agent_commands(name_table_t& table) {
  add_run(table, 0x0401, {"AGENTCMD_CLICMD_ENTER", "AGENTCMD_CLICMD_EXIT"});
  add_run(table, 0x0405, {"command args"});
}

void add_compression(name_table_t& table) {
  // 0x0606 and 0x0607 repeat the names of 0x0604 and 0x0605.
  add_run(table, 0x0600,
          {"ZlibCompress (enter)", "ZlibCompress (exit)", "ZlibDecompress (enter)", "ZlibDecompress (exit)",
           "Lz4Compress (enter)", "Lz4Compress (exit)", "Lz4Compress (enter)", "Lz4Compress (exit)",
           "RleCompress (enter)", "RleCompress (exit)", "RleDecompress (enter)", "RleDecompress (exit)"});
}

void add_numbered(name_table_t& table) {
  // Names ids 0x1A01 to 0x1A2F; the name shows the group in hex and n in decimal, so 0x1A0C
  // becomes "( 0x0000001A00 | 12 )". The skipped ids 0x1A07 to 0x1A09 fall to unnamed and show as
  // plain decimals such as 6663.
  for (int32_t n = 1; n <= 47; ++n) {
    if (n >= 7 && n <= 9) continue;
    table.emplace(0x1A00 + n, "( 0x0000001A00 | " + util::to_string(n) + " )");
  }
}

void add_cloud_client(name_table_t& table) {
  // 14 operations times three phases fill 0x1E01 to 0x1E2A in operation order: DownloadFileAsync
  // takes 0x1E01 to 0x1E03, DownloadFileAsyncBlock 0x1E04 to 0x1E06, and so on.
  int32_t id = 0x1E01;
  for (const char* operation :
       {"DownloadFileAsync", "DownloadFileAsyncBlock", "UploadFileAsync", "CopyFileAsync", "DeleteFileAsync",
        "DeleteFolderAsync", "GetFileSize", "GetFolderSize", "IsFileExist", "IsFolderExist",
        "CreateFolderAsync", "QueryFolder", "GetStorageQuota", "GetConcurrentTaskLimit"}) {
    for (const char* phase : {"_BEGIN", "_END", "_ERR"}) {
      table.emplace(id++, std::string("CLOUD_CLIENT_") + operation + phase);
    }
  }
  add_run(table, 0x1E3C,
          {"CLOUD_CLIENT_CloudDownload_BEGIN", "CLOUD_CLIENT_CloudDownload_END",
           "CLOUD_CLIENT_CloudDownload_Read_BEGIN", "CLOUD_CLIENT_CloudDownload_Read_END",
           "CLOUD_CLIENT_CloudDownload_Read_ERR", "CLOUD_CLIENT_CloudDownload_ObjectSize_BEGIN",
           "CLOUD_CLIENT_CloudDownload_ObjectSize_END", "CLOUD_CLIENT_CloudDownload_ObjectSize_ERR"});
  add_run(table, 0x1E50, {"CLOUD_CLIENT_CloudUpload_BEGIN", "CLOUD_CLIENT_CloudUpload_END"});
  // Restarts after the two upload names at 0x1E50 and 0x1E51; Write, Flush and Finish with three
  // phases each fill 0x1E52 to 0x1E5A.
  id = 0x1E52;
  for (const char* part : {"Write", "Flush", "Finish"}) {
    for (const char* phase : {"_BEGIN", "_END", "_ERR"}) {
      table.emplace(id++, std::string("CLOUD_CLIENT_CloudUpload_") + part + phase);
    }
  }
}

void add_object_storage(name_table_t& table) {
  const struct {
    const char* service;
    int32_t base;
  } services[] = {{"S3", 0x1F00}, {"SQS", 0x3000}, {"EBS", 0x3100}, {"AZURE", 0x3200}};
  for (const auto& s : services) {
    // Each service repeats one layout from its base: six request names at base + 1 to base + 6 and
    // the retry waits at base + 0x0A and base + 0x0B, while base + 7 to base + 9 stay unnamed and
    // show in plain decimal.
    int32_t id = s.base + 1;
    for (const char* request :
         {"_CLIENT_REQUEST_BEGIN", "_CLIENT_REQUEST_END", "_CLIENT_REQUEST_ERR",
          "_CLIENT_REQUEST_SEND_REQUEST", "_CLIENT_REQUEST_RESPONSE_BEGIN", "_CLIENT_REQUEST_RESPONSE_END"}) {
      table.emplace(id++, std::string(s.service) + request);
    }
    table.emplace(s.base + 0x0A, std::string(s.service) + "_CLIENT_REQUEST_RETRY_WAIT_BEGIN");
    table.emplace(s.base + 0x0B, std::string(s.service) + "_CLIENT_REQUEST_RETRY_WAIT_END");
  }
}

void add_pipeline(name_table_t& table) {
  // 0x2005 and 0x2006 fall between this run and the next and stay unnamed.
  add_run(table, 0x2001,
          {"ETaskStart", "ETaskFinish", "ETaskGenerateRequestEnter", "ETaskGenerateRequestExit"});
  add_run(
      table, 0x2007,
      {"ETaskCompleteEnter", "ETaskCompleteExit", "ETaskPopResourceTaskEnter", "ETaskPopResourceTaskExit"});
  add_run(table, 0x2035, {"EPipeBuildSliceChunkEnter"});
  add_run(table, 0x2045, {"EPipeBuildSliceChunkExit"});
  // Fifteen names run 0x2050 to 0x205E, so EPipeBlobAcquired sits at 0x205D, between the allocate
  // enter at 0x205C and its exit at 0x205E.
  add_run(table, 0x2050,
          {"EPipeReadChunkEnter", "EPipeReadChunkExit", "EPipeCompletePendingBlobEnter",
           "EPipeCompletePendingBlobExit", "EPipeCreateWriteBlobTaskEnter", "EPipeCreateWriteBlobTaskExit",
           "EPipeGetBlobEnter", "EPipeGetBlobExit", "EPipeOpenFileEnter", "EPipeOpenFileExit",
           "EPipeReadSecurityChunkEnter", "EPipeReadSecurityChunkExit", "EPipeAllocateBlobEnter",
           "EPipeBlobAcquired", "EPipeAllocateBlobExit"});
  add_run(table, 0x2070, {"ESectionJournalFileOpenEnter", "ESectionJournalFileOpenExit"});
  add_run(table, 0x2080,
          {"EPipelineStarted", "EPipelineFinished", "EPipelineProducerItemEnter", "EPipelineProducerItemExit",
           "EPipelineConsumerItemEnter", "EPipelineConsumerItemExit"});
  // The 0x2080 run ends at 0x2085, so the twelve processors follow in enter and exit pairs:
  // processor 0 at 0x2086 and 0x2087, processor 11 at 0x209C and 0x209D, just before 0x209E.
  for (int32_t n = 0; n < 12; ++n) {
    table.emplace(0x2086 + 2 * n, "EPipelineProcessorItemEnter_" + util::to_string(n));
    table.emplace(0x2087 + 2 * n, "EPipelineProcessorItemExit_" + util::to_string(n));
  }
  add_run(table, 0x209E, {"EPipelineAsyncItemCallbackEnter", "EPipelineAsyncItemCallbackExit"});
  add_run(table, 0x20A0, {"EQuotaAllocateEnter", "EQuotaAllocateExit"});
  add_run(table, 0x20B0,
          {"ECompressDataEnter", "ECompressDataExit", "EDecompressDataEnter", "EDecompressDataExit",
           "EEncryptDataEnter", "EEncryptDataExit", "EDecryptDataEnter", "EDecryptDataExit"});
  add_run(table, 0x20C0, {"ERequestBlobMeta", "ELoadBlobMeta", "EAcquireWriteBlobToken"});
  // Eleven steps make 22 ids, 0x20D0 to 0x20E5.
  add_pairs(table, 0x20D0, "EMetaFile",
            {"Create", "Open", "Close", "Read", "Write", "Flush", "IoControl", "GetSize", "Seek", "SetSize",
             "GetCurOffset"},
            "Enter", "Exit");
  add_pairs(table, 0x20F0, "EDataFile", {"Create", "Open", "Close", "Read", "Write", "Flush", "GetSize"},
            "Enter", "Exit");
  add_run(table, 0x2110,
          {"ESnapDiffAddRecordEnter", "ESnapDiffAddRecordExit", "ESnapDiffGetEnumFoldersEnter",
           "ESnapDiffGetEnumFoldersExit"});
  add_run(table, 0x21FD, {"EDebugTitleRegister", "EDebugEnter", "EDebugExit"});
}

void add_file_backup(name_table_t& table) {
  // The item steps fill 0x3301 to 0x330C; any other id of the 0x3300 group gets the file-backup
  // prefix from unnamed.
  add_pairs(table, 0x3301, "PERFLOG_FILE_BACKUP_ITEM_",
            {"SYNC", "SYNCCONTENT", "SYNCSECURITY", "SYNCATTRS", "OPEN_SRC_DIR", "OPEN_SRC_FILE"}, "_ENTER",
            "_EXIT");
  // The NTFS steps fill 0x3401 to 0x341C.
  add_pairs(table, 0x3401, "PERFLOG_FILE_BACKUP_NTFS_",
            {"CREATE_DIR", "QUERY_DIR", "DELETE_DIR", "OPEN_FILE", "CREATE_FILE", "WRITE_FILE", "READ_FILE",
             "RESIZE_FILE", "GETSIZE_FILE", "GETATTRS_FILE", "SETATTRS_FILE", "DELETE_FILE", "READ_VOLUME",
             "WRITE_VOLUME"},
            "_ENTER", "_EXIT");
}

void add_onedrive(name_table_t& table) {
  add_run(table, 0x3601,
          {"PERFLOG_ONEDRIVE_CLIENT_REQUEST_ENTER", "PERFLOG_ONEDRIVE_CLIENT_RESPONSE_ACQUIRED",
           "PERFLOG_ONEDRIVE_CLIENT_LIST_CHILDREN_NEW_PAGE", "PERFLOG_ONEDRIVE_CLIENT_UPLOAD_NEXT_CHUNK",
           "PERFLOG_ONEDRIVE_CLIENT_MONITOR_ACTION_ENTER", "PERFLOG_ONEDRIVE_CLIENT_MONITOR_ACTION_RESPONSE",
           "PERFLOG_ONEDRIVE_UNAUTH_REQUEST_ENTER", "PERFLOG_ONEDRIVE_UNAUTH_RESPONSE_ACQUIRED",
           "PERFLOG_ONEDRIVE_CLIENT_REQUEST_HEADERS", "PERFLOG_ONEDRIVE_CLIENT_RESPONSE_HEADERS",
           "PERFLOG_ONEDRIVE_UNAUTH_REQUEST_HEADERS", "PERFLOG_ONEDRIVE_UNAUTH_RESPONSE_HEADERS"});
}

// No two steps write the same id, so the call order decides no name.
name_table_t build_catalogue() {
  name_table_t table;
  add_single_ids(table);
  add_file_operations(table);
  add_agent_commands(table);
  add_compression(table);
  add_numbered(table);
  add_cloud_client(table);
  add_object_storage(table);
  add_pipeline(table);
  add_file_backup(table);
  add_onedrive(table);
  return table;
}

const name_table_t& catalogue() {
  // A function-local static is built once, on the first call, and the language makes that
  // initialisation safe under concurrent first calls; every later call reads the same table.
  static const name_table_t table = build_catalogue();
  return table;
}

// An id the catalogue does not name. Ids are signed here: a negative one belongs to no group.
std::string unnamed(int32_t id) {
  const std::string decimal = util::to_string(id);
  if (id < 0) return decimal;
  // Clearing the low byte gives the group: 0x3420 (13344) masks to 0x3400 and becomes
  // "PERFLOG_FILE_BACKUP_NTFS_13344"; the decimal part is the whole id, not its low byte.
  switch (id & ~0xFF) {
    case 0x3300:
      return "PERFLOG_FILE_BACKUP_" + decimal;
    case 0x3400:
      return "PERFLOG_FILE_BACKUP_NTFS_" + decimal;
    case 0x3500:
      return "PERFLOG_FILE_BACKUP_CACHE_" + decimal;
    case 0x3600:
      return "PERFLOG_ONEDRIVE_CLIENT_" + decimal;
    default:
      return decimal;
  }
}

}  // namespace

std::string GetEventName(int32_t id) {
  const name_table_t& names = catalogue();
  const name_table_t::const_iterator found = names.find(id);
  // Returns a copy of the catalogued name, so the caller gets its own string.
  return found != names.end() ? found->second : unnamed(id);
}

std::string GetEventName(const CPerfEvent& event) { return GetEventName(event.GetId()); }

}  // namespace perf
