/*
 * Drives the conversion of a binary performance log into a text report. The constructor opens the
 * log through CPerfLogReader and prepares the report file; Run writes the restore statistics from
 * the same reader, rewinds it and lists every record through WriteEventLine and WriteEventArgs. A
 * failure in setup or in the run is rethrown with a trace naming both paths, while a record whose
 * arguments cannot be shown loses only the rest of its line.
 */
#include "perf/perf_log_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <exception>
#include <iomanip>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/directory_creation.h"
#include "fs/fs_objects.h"
#include "fs/fs_operations.h"
#include "fs/path_text.h"
#include "perf/perf_event.h"
#include "perf/perf_event_arg.h"
#include "perf/perf_event_names.h"
#include "perf/perf_log_reader.h"
#include "perf/restore_stat_report.h"
#include "text/number_text.h"

namespace perf {

namespace {

const mode_t kReportMode = 0644;

// Creates the report file with its mode whatever the creation mask; refuses a link planted there.
void create_report_file(const std::string& path) {
  // O_NOFOLLOW makes open fail when the final path component is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kReportMode);
  // fchmod sets 0644 exactly, since the mode passed to open is reduced by the creation mask.
  if (fd == -1 || ::fchmod(fd, kReportMode) == -1) {
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    if (fd != -1) ::close(fd);
    throw posix::errno_exc_t("Cannot open performance report file [%1].", path, error);
  }
  ::close(fd);
}

}  // namespace

void ParsePerfLog(const std::string& source, const std::string& output) {
  CPerfLogParser parser(source, output);
  parser.Run();
}

CPerfLogParser::CPerfLogParser(const std::string& source, const std::string& output)
    : m_source(source), m_output_path(output) {
  try {
    m_reader = boost::make_shared<CPerfLogReader>(source);
    std::string directory, name;
    util::fs_split_path(output, directory, name);
    // Missing parent folders are created before the file.
    if (!directory.empty() && !util::fs_exists(directory)) util::fs_create_directories(directory + "/");
    // An existing entry at the output path is removed, so the file is created anew with the mode
    // set below.
    if (util::fs_exists_no_follow(output)) util::fs_remove_file(output);
    create_report_file(output);
    // Reopens the file created just above; the stream keeps the mode set there because the file
    // already exists.
    m_output.open(output, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_output) throw posix::errno_exc_t("Cannot open performance report file [%1].", output, errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2(
        "Failed to initialize performance log parser, source binary log '%1', path to parsed log '%2'.",
        source, output, e);
  }
}

CPerfLogParser::~CPerfLogParser() = default;

// Flushes after every line, so the lines written so far reach the file even when a later record
// throws.
void CPerfLogParser::EndLine() { m_output << '\n' << std::flush; }

void CPerfLogParser::Run() {
  try {
    stat::CRestoreStatReport(m_reader, m_output).WriteAll();
    EndLine();
    EndLine();
    m_output << "ALL COMMANDS";
    EndLine();
    // The statistics pass reads from the same shared reader, so the listing rewinds it to start
    // again at the first record.
    m_reader->Rewind();
    // GetCurrentEvent gives an empty pointer past the last record, which ends the loop.
    for (boost::shared_ptr<CPerfEvent> event = m_reader->GetCurrentEvent(); event;
         event = m_reader->GetCurrentEvent()) {
      WriteEventLine(*event);
      EndLine();
      m_reader->ReadNext();
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2(
        "Failed to parse performance log, source binary log '%1', path to output file '%2'.", m_source,
        m_output_path, e);
  }
}

void CPerfLogParser::WriteEventLine(const CPerfEvent& event) {
  // Numbers are turned into text first so that setw pads that text; std::left, set for the name,
  // stays in effect for the arguments until a case sets std::right.
  m_output << std::right << std::setw(16) << util::to_string(event.GetTime()) << '|' << std::setw(10)
           << util::to_string(event.GetThreadId()) << '|' << std::left << std::setw(45) << GetEventName(event)
           << '|';
  WriteEventArgs(event);
}

void CPerfLogParser::WriteEventArgs(const CPerfEvent& event) {
  try {
    for (size_t i = 0; i < event.GetArgCount(); ++i) {
      const uint8_t type = event.GetArgType(i);
      switch (type) {
        case EPerfArgInt32:
          m_output << std::right << std::setw(10) << util::to_string(event.GetInt32(i));
          break;
        case EPerfArgUInt64:
          m_output << util::to_string(event.GetUInt64(i));
          break;
        case EPerfArgBool:
          m_output << (event.GetBool(i) ? "true" : "false");
          break;
        case EPerfArgText:
          m_output << event.GetText(i);
          break;
        case EPerfArgFileTime:
          m_output << event.GetFileTime(i).to_readable_string();
          break;
        default:
          // Reached only for a stored type code outside the five cases; this throw, like a
          // getter's, lands in the catch below.
          throw exc::runtime_exc_t("Unknown argument type '%1'.", util::to_string(unsigned(type)));
      }
      m_output << '|';
    }
  } catch (const std::exception&) {
    // The rest of this line's arguments is left out; the next record follows.
  }
}

}  // namespace perf
