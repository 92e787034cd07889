#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "text/filetime.h"

namespace perf {

class CPerfEvent;
class CPerfLogReader;

namespace stat {

class CFilePerThreadStat;
class CFileStatCollector;

// The first part of a performance report: for every disk-content restore command of the log, a block
// of the file-I/O statistics of the thread that read the backup. Walks the reader forward.
class CRestoreStatReport {
 public:
  CRestoreStatReport(const boost::shared_ptr<CPerfLogReader>& reader, std::ostream& output);

  // One block per restore command found.
  void WriteAll();
  // Moves to the next restore command and leaves it current; false at the end of the log.
  bool FindNextCommand();
  // "AGENTCMD_CLICMD_ENTER" (1025) whose text argument 0 is "restoreDiskContent" in any letter case.
  static bool IsRestoreCommand(const CPerfEvent& event);
  // From the current command to the next command's enter or exit: its start and end time (file-time
  // argument 1), its arguments ("command args", 1029), its reader thread ("reader thread (enter)",
  // 1281) and the file statistics. A record that cannot be handled is logged as "Unable to process
  // the last perflog record." and ends the collection.
  void Collect(util::filetime_t& start, util::filetime_t& end, std::vector<std::string>& arguments,
               int32_t& reader_thread, CFileStatCollector& collector);
  void WriteCommand(const util::filetime_t& start, const util::filetime_t& end,
                    const std::vector<std::string>& arguments, int32_t reader_thread,
                    const CFileStatCollector& collector);
  void WriteFileStat(const CFilePerThreadStat& stat, const CFileStatCollector& collector, uint64_t total);

 private:
  // Ends the line and flushes the stream.
  void EndLine();

  boost::shared_ptr<CPerfLogReader> m_reader;
  std::ostream& m_output;
};

}  // namespace stat
}  // namespace perf
