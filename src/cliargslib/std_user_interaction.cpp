/*
 * Serves a command on the console: it prints tables, passes help to the parser and gives a single
 * success or failure report. Every line goes through WriteLineOrThrow, so a failed write throws,
 * and the catch here rethrows it with a trace naming the class. m_finished is shared by Success,
 * Fail and the destructor. The first report sets it, and each later report, like the destructor,
 * then returns at once.
 */
#include "cliargslib/std_user_interaction.h"

#include <utf8.h>
#include <boost/make_shared.hpp>

#include <iostream>
#include <vector>

#include "cliargslib/cli_args.h"
#include "cliargslib/console_config_dialog.h"
#include "cliargslib/console_output.h"
#include "exc/exc_base.h"
#include "exc/rethrow.h"
#include "logging/standard_sections.h"
#include "text/format_text.h"

namespace cliargslib {

namespace {

const char kClassName[] = "CStdUserInteraction";
// Put after every cell, the last one included.
const wchar_t kColumnSeparator[] = L"  ";

// One code point per wide character; an invalid code point throws.
std::string ToUtf8(const std::wstring& line) {
  std::string text;
  // Each wide character is taken as one whole code point; an invalid one throws, and PrintTable
  // rethrows it with its trace.
  utf8::utf32to8(line.begin(), line.end(), std::back_inserter(text));
  return text;
}

}  // namespace

CStdUserInteraction::CStdUserInteraction(CCliArgs& cliArgs) : m_cliArgs(cliArgs) {}

CStdUserInteraction::~CStdUserInteraction() {
  if (m_finished) return;
  try {
    // The qualified call marks the console finished; the empty text means nothing is printed. Any
    // exception is logged rather than let out of the destructor, where it would end the program.
    CStdUserInteraction::Fail(std::string());
  } catch (const std::exception& e) {
    logging::default_section().error_exception(e);
  }
}

boost::shared_ptr<IConfigDialog> CStdUserInteraction::CreateConfigDialog() {
  return boost::make_shared<CConsoleConfigDialog>();
}

void CStdUserInteraction::PrintTable(const ITable& table) {
  try {
    const std::vector<std::wstring> header = table.GetHeader();
    std::wstring line;
    for (const std::wstring& cell : header) line += cell + kColumnSeparator;
    WriteOut(ToUtf8(line));

    for (std::size_t row = 0; row < table.GetRowCount(); ++row) {
      const std::vector<std::wstring> cells = table.GetRow(row);
      line.clear();
      for (std::size_t column = 0; column < cells.size(); ++column) {
        line += cells[column];
        // A cell narrower than its header is padded to the header's width so that the columns line
        // up: under "Name", the cell "ab" gets 2 blanks. A wider cell is not cut and pushes the
        // rest of its line right.
        if (column < header.size() && cells[column].size() < header[column].size()) {
          line.append(header[column].size() - cells[column].size(), L' ');
        }
        line += kColumnSeparator;
      }
      WriteOut(ToUtf8(line));
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to print table.", kClassName, e);
  }
}

void CStdUserInteraction::PrintUsage() { m_cliArgs.PrintUsage(); }

void CStdUserInteraction::PrintHelp(boost::shared_ptr<AArgument> command) { m_cliArgs.PrintHelp(command); }

void CStdUserInteraction::Success() { Success(std::string()); }

void CStdUserInteraction::Success(const std::string& text) {
  if (m_finished) return;
  try {
    // The flag is set before the write, so even a failed write counts as the report and the
    // destructor does not report again.
    m_finished = true;
    if (!text.empty()) WriteOut(text);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to print success.", kClassName, e);
  }
}

void CStdUserInteraction::Fail() { Fail(std::string()); }

void CStdUserInteraction::Fail(const std::string& text) {
  if (m_finished) return;
  try {
    m_finished = true;
    if (!text.empty()) WriteErr(text);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to print fail.", kClassName, e);
  }
}

void CStdUserInteraction::Fail(const std::exception& e) { Fail(std::string(e.what())); }

void CStdUserInteraction::Fail(const std::exception& e, const std::string& text) {
  // For an exception saying "timeout" and the text "while connecting", the output is "timeout", a
  // line end, then "while connecting", on standard error.
  Fail(util::format_text("%1\n%2", e.what(), text));
}

void CStdUserInteraction::Fail(const exc::exc_base_t& e) { Fail(std::string(e.what())); }

void CStdUserInteraction::WriteOut(const std::string& text) {
  try {
    WriteLineOrThrow(std::cout, text, "standard output");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to print to stdout.", kClassName, e);
  }
}

void CStdUserInteraction::WriteWarning(const std::string& text) { WriteOut("Warning: " + text); }

void CStdUserInteraction::WriteError(const std::string& text) { WriteErr("Error: " + text); }

void CStdUserInteraction::WriteErr(const std::string& text) {
  try {
    WriteLineOrThrow(std::cerr, text, "standard error");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to print to stderr.", kClassName, e);
  }
}

}  // namespace cliargslib
