#pragma once

#include <boost/shared_ptr.hpp>

#include <fstream>
#include <string>

namespace perf {

class CPerfEvent;
class CPerfLogReader;

// Turns the binary performance log at `source` into a text report at `output`: first, for every
// disk-content restore command, a block of the reader thread's file-I/O statistics; then, under
// "ALL COMMANDS", one line per record (time, thread, event name, arguments). The log is not changed;
// an existing report file is replaced.
void ParsePerfLog(const std::string& source, const std::string& output);

class CPerfLogParser {
 public:
  // Opens the log and reads its first record, creates the report's folder when missing, removes an
  // old report and creates the report file with mode 0644. Every failure, a report file that cannot
  // be opened included, is rethrown with the trace entry "Failed to initialize performance log parser,
  // source binary log '%1', path to parsed log '%2'.".
  CPerfLogParser(const std::string& source, const std::string& output);
  ~CPerfLogParser();
  CPerfLogParser(const CPerfLogParser&) = delete;
  CPerfLogParser& operator=(const CPerfLogParser&) = delete;

  void Run();
  // "<time>|<thread>|<name>|": 16 and 10 columns right-aligned, the name left-aligned in 45 (a longer
  // one written whole).
  void WriteEventLine(const CPerfEvent& event);
  // Each argument followed by "|"; an argument that cannot be shown ends the line's argument list.
  void WriteEventArgs(const CPerfEvent& event);

 private:
  void EndLine();

  boost::shared_ptr<CPerfLogReader> m_reader;
  std::ofstream m_output;
  std::string m_source;
  std::string m_output_path;
};

}  // namespace perf
