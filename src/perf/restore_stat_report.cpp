/*
 * Writes a text block of timing and read statistics for each restoreDiskContent command in a perf
 * log. WriteAll loops over three steps. FindNextCommand skips records until a matching
 * command-enter record. Collect reads up to the next command enter or exit, gathering the start
 * and end times, argument texts and reader thread id, and hands every other record to a
 * CFileStatCollector. WriteCommand prints the block. The reader's current record is the shared
 * position: Collect stops on the record that ended it, so the next FindNextCommand tests that same
 * record.
 */
#include "perf/restore_stat_report.h"

#include <algorithm>
#include <exception>
#include <list>

#include "exc/rethrow.h"
#include "logging/standard_sections.h"
#include "perf/file_stat.h"
#include "perf/perf_event.h"
#include "perf/perf_event_arg.h"
#include "perf/perf_log_reader.h"
#include "text/number_text.h"
#include "text/string_helpers.h"

namespace perf {
namespace stat {

namespace {

const int32_t kCommandEnter = 1025;
const int32_t kCommandExit = 1026;
const int32_t kCommandArgs = 1029;
const int32_t kReaderThreadEnter = 1281;
const char kIndent[] = "    ";

// " (25% )": the value's share of a total that is not 0.
std::string percent(uint64_t value, uint64_t total) {
  // Integer division truncates: a value of 1 out of 3 gives 100 / 3 = 33, printed as " (33% )".
  return " (" + util::to_string(value * 100 / total) + "% )";
}

}  // namespace

CRestoreStatReport::CRestoreStatReport(const boost::shared_ptr<CPerfLogReader>& reader, std::ostream& output)
    : m_reader(reader), m_output(output) {}

void CRestoreStatReport::EndLine() { m_output << '\n' << std::flush; }

void CRestoreStatReport::WriteAll() {
  // Each command gets a fresh collector, argument list and thread id, so nothing carries over
  // between blocks.
  while (FindNextCommand()) {
    CFileStatCollector collector;
    util::filetime_t start(0), end(0);
    std::vector<std::string> arguments;
    // Stays -1 when no reader-thread record appears; it is then printed as -1 and passed to
    // GetThreadStats.
    int32_t reader_thread = -1;
    Collect(start, end, arguments, reader_thread, collector);
    WriteCommand(start, end, arguments, reader_thread, collector);
  }
}

bool CRestoreStatReport::FindNextCommand() {
  for (boost::shared_ptr<CPerfEvent> event = m_reader->GetCurrentEvent(); event;
       event = m_reader->GetCurrentEvent()) {
    // Returns without advancing, so the command stays current for Collect.
    if (IsRestoreCommand(*event)) return true;
    m_reader->ReadNext();
  }
  return false;
}

bool CRestoreStatReport::IsRestoreCommand(const CPerfEvent& event) {
  // A command record without a text first argument is not one of these.
  return event.GetId() == kCommandEnter && event.GetArgCount() > 0 && event.GetArgType(0) == EPerfArgText &&
         util::iequals(event.GetText(0), "restoreDiskContent");
}

void CRestoreStatReport::Collect(util::filetime_t& start, util::filetime_t& end,
                                 std::vector<std::string>& arguments, int32_t& reader_thread,
                                 CFileStatCollector& collector) {
  try {
    // Start and end both take the command's own time. When the log ends before another command
    // record, end keeps this value, the duration is 0 and no read speed is printed. A failure here
    // is rethrown, while failures later in the walk are only logged.
    start = end = m_reader->GetCurrentEvent()->GetFileTime(1);
    m_reader->ReadNext();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to collect statistic for restoreDiskContent command.", e);
  }
  try {
    for (boost::shared_ptr<CPerfEvent> event = m_reader->GetCurrentEvent(); event;
         event = m_reader->GetCurrentEvent()) {
      switch (event->GetId()) {
        case kCommandEnter:
        case kCommandExit:
          // The loop returns without ReadNext, leaving this record current. An enter record can
          // then open the next block; an exit record is not a restore command and is skipped by
          // FindNextCommand.
          end = event->GetFileTime(1);
          return;
        case kCommandArgs:
          for (size_t i = 0; i < event->GetArgCount(); ++i) arguments.push_back(event->GetText(i));
          break;
        case kReaderThreadEnter:
          // If several such records appear, the last one wins.
          reader_thread = event->GetThreadId();
          break;
        default:
          collector.Process(event);
          break;
      }
      m_reader->ReadNext();
    }
  } catch (const std::exception& e) {
    // The exception is swallowed, and whatever was gathered before it is still written by
    // WriteCommand.
    logging::default_section().error_with_exception("Unable to process the last perflog record.", e);
  }
}

void CRestoreStatReport::WriteCommand(const util::filetime_t& start, const util::filetime_t& end,
                                      const std::vector<std::string>& arguments, int32_t reader_thread,
                                      const CFileStatCollector& collector) {
  try {
    EndLine();
    EndLine();
    m_output << "NEXT COMMAND: restoreDiskContent";
    EndLine();
    m_output << kIndent << "Start time : " << start.to_readable_string();
    EndLine();
    m_output << kIndent << "End time : " << end.to_readable_string();
    EndLine();
    m_output << kIndent << "Arguments : ";
    EndLine();
    for (const std::string& argument : arguments) {
      m_output << kIndent << kIndent << argument;
      EndLine();
    }
    m_output << kIndent << "Backup reader thread ID: " << util::to_string(reader_thread);
    EndLine();

    const std::list<boost::shared_ptr<CFilePerThreadStat>> stats = collector.GetThreadStats(reader_thread);
    // last takes the first stat's value directly instead of a max against kUnset.
    uint64_t first = CFilePerThreadStat::kUnset, last = CFilePerThreadStat::kUnset;
    uint64_t seek = 0, read = 0, bytes = 0;
    for (const boost::shared_ptr<CFilePerThreadStat>& stat : stats) {
      first = std::min(first, stat->GetAdjustedStart());
      last = last == CFilePerThreadStat::kUnset ? stat->GetLastTime() : std::max(last, stat->GetLastTime());
      seek += stat->GetSeekTime();
      read += stat->GetReadTime();
      bytes += stat->GetBytesRead();
    }
    // With no stats for the thread, both values are still kUnset and equal. The block ends with
    // this warning and has no closing EndLine.
    if (first == last) {
      m_output << "WARNING: NOT ENOUGH DATA";
      return;
    }
    const uint64_t total = last - first;
    // Clamped at 0 when seek plus read exceeds the span. For example, a total of 100 with seek 30
    // and read 50 gives an idle time of 20, or 20%.
    const uint64_t idle = total < seek + read ? 0 : total - seek - read;
    // Whole seconds; 0 unless end is after start.
    const uint64_t duration = start < end ? end.seconds() - start.seconds() : 0;

    m_output << kIndent << "Total reader ticks : " << util::to_string(total);
    EndLine();
    m_output << kIndent << "Total reader seek ticks : " << util::to_string(seek) << percent(seek, total);
    EndLine();
    m_output << kIndent << "Total reader read ticks : " << util::to_string(read) << percent(read, total);
    EndLine();
    m_output << kIndent << "Total bytes read : " << util::to_string_grouped(bytes);
    EndLine();
    if (duration != 0) {
      // Integer mebibytes per second: 524288000 bytes over 10 s gives 524288000 / 10485760 = 50,
      // printed as "50Mb/s".
      m_output << kIndent << "Read speed : " << util::to_string(bytes / (duration * 1048576)) << "Mb/s";
      EndLine();
    }
    m_output << kIndent << "Total reader idle time  : " << util::to_string(idle) << percent(idle, total);
    EndLine();
    for (const boost::shared_ptr<CFilePerThreadStat>& stat : stats) WriteFileStat(*stat, collector, total);
  } catch (const std::exception& e) {
    // A write failure is rethrown and stops WriteAll.
    exc::rethrow_with_trace("Failed to write restoreDiskContent statistic to report file.", e);
  }
}

void CRestoreStatReport::WriteFileStat(const CFilePerThreadStat& stat, const CFileStatCollector& collector,
                                       uint64_t total) {
  const boost::shared_ptr<CFileStat> file = collector.FindFile(stat.GetFileId());
  m_output << kIndent << "statistic for " << (file ? file->GetPath() : std::string("n/a"));
  EndLine();
  const struct {
    const char* label;
    uint64_t value;
  } times[] = {{"Read ticks : ", stat.GetReadTime()},
               {"Seek ticks : ", stat.GetSeekTime()},
               {"Write ticks : ", stat.GetWriteTime()},
               {"Preallocate ticks : ", stat.GetPreallocateTime()}};
  for (const auto& time : times) {
    // Zero times are left out of the file's lines.
    if (time.value == 0) continue;
    m_output << kIndent << kIndent << time.label << util::to_string(time.value) << percent(time.value, total);
    EndLine();
  }
  if (stat.GetBytesRead() != 0) {
    m_output << kIndent << kIndent << "Bytes read : " << util::to_string_grouped(stat.GetBytesRead());
    EndLine();
  }
}

}  // namespace stat
}  // namespace perf
