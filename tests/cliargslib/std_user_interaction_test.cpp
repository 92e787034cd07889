/*
 * Checks CStdUserInteraction, the console interaction built on a CCliArgs. It covers which stream
 * each success, failure, warning, error and print call writes to. Only the first Success or Fail
 * decides what is reported. Tables are padded to their header cells, and a write to a closed
 * standard output surfaces as an error with trace entries. OnConsole destroys the interaction
 * inside the capture before reading the captured text, so output written at destruction would be
 * counted too.
 */
#include "cliargslib/std_user_interaction.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/cli_args.h"
#include "cliargslib/console_config_dialog.h"
#include "exc/runtime_exc.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

struct Output {
  std::string out;
  std::string err;
};

// Runs the calls on a console that lives only for them, capturing both streams.
Output OnConsole(const std::function<void(CStdUserInteraction&)>& calls) {
  // This parser exists only so the interaction has one to be built on.
  CCliArgs cli("P", "", false);
  cli_test::std_capture_t capture;
  {
    // The interaction is destroyed at this block's end while both streams are still captured.
    CStdUserInteraction ui(cli);
    calls(ui);
  }
  Output output;
  output.out = capture.out.Text();
  output.err = capture.err.Text();
  return output;
}

TEST(StdUserInteraction, CallSequencesWriteToTheirStreams) {
  struct Case {
    const char* sequence;
    std::function<void(CStdUserInteraction&)> calls;
    std::string out;
    std::string err;
  };
  const std::runtime_error e("e");
  // The first Success or Fail fixes the outcome and later ones print nothing. Success() then
  // Fail("t") prints nothing, while Fail("t") then Success("u") prints only "t" on standard error.
  // Fail() and Success("") fix the outcome silently. An exception's message comes before the
  // failure text.
  const Case cases[] = {
      {"Success(), Fail(t)",
       [](CStdUserInteraction& ui) {
         ui.Success();
         ui.Fail("t");
       },
       "", ""},
      {"Fail(t), Success(u)",
       [](CStdUserInteraction& ui) {
         ui.Fail("t");
         ui.Success("u");
       },
       "", "t\n"},
      {"Success(u), Fail(t)",
       [](CStdUserInteraction& ui) {
         ui.Success("u");
         ui.Fail("t");
       },
       "u\n", ""},
      {"Fail(e, t)", [&e](CStdUserInteraction& ui) { ui.Fail(e, "t"); }, "", "e\nt\n"},
      {"Fail(e)", [&e](CStdUserInteraction& ui) { ui.Fail(e); }, "", "e\n"},
      {"Fail(exc_base_t)", [](CStdUserInteraction& ui) { ui.Fail(exc::runtime_exc_t("x")); }, "", "x\n"},
      {"Fail(), Fail(t)",
       [](CStdUserInteraction& ui) {
         ui.Fail();
         ui.Fail("t");
       },
       "", ""},
      {"Success(\"\"), Success(u)",
       [](CStdUserInteraction& ui) {
         ui.Success("");
         ui.Success("u");
       },
       "", ""},
      {"WriteWarning(x)", [](CStdUserInteraction& ui) { ui.WriteWarning("x"); }, "Warning: x\n", ""},
      {"Success(), WriteError(x)",
       [](CStdUserInteraction& ui) {
         ui.Success();
         ui.WriteError("x");
       },
       "", "Error: x\n"},
      {"Fail(t), WriteWarning(w), Print(p)",
       [](CStdUserInteraction& ui) {
         // Warnings and Print still go to standard output after a failure has been reported.
         ui.Fail("t");
         ui.WriteWarning("w");
         ui.Print("p");
       },
       "Warning: w\np\n", "t\n"},
      {"Print(\"\")", [](CStdUserInteraction& ui) { ui.Print(""); }, "\n", ""},
      {"Warning(w, e), Error(f %1, x, e)",
       [&e](CStdUserInteraction& ui) {
         // "%1" in the error text is replaced by the following argument, and the exception's
         // message follows on its own line on standard error.
         ui.Warning("w", e);
         ui.Error("f %1", "x", e);
       },
       "Warning: w\ne\n", "Error: f x\ne\n"},
      {"nothing reported", [](CStdUserInteraction&) {}, "", ""},
  };
  for (const Case& c : cases) {
    const Output output = OnConsole(c.calls);
    EXPECT_EQ(c.out, output.out) << c.sequence;
    EXPECT_EQ(c.err, output.err) << c.sequence;
  }
}

// A fixed table whose GetRow uses at(), so an index past the rows throws std::out_of_range.
class Table : public ITable {
 public:
  Table(std::vector<std::wstring> header, std::vector<std::vector<std::wstring>> rows)
      : m_header(std::move(header)), m_rows(std::move(rows)) {}
  std::vector<std::wstring> GetHeader() const override { return m_header; }
  std::vector<std::wstring> GetRow(std::size_t index) const override { return m_rows.at(index); }
  std::size_t GetRowCount() const override { return m_rows.size(); }

 private:
  std::vector<std::wstring> m_header;
  std::vector<std::vector<std::wstring>> m_rows;
};

TEST(StdUserInteraction, TablesArePaddedToTheHeaderCellsInWideCharacters) {
  struct Case {
    const char* table;
    Table rows;
    std::string out;
  };
  // Each cell is padded to its header cell's length in wide characters, plus two spaces. Under
  // "Name", "a" gets five spaces. Under "Ver", "1" gets four spaces, while the longer "1.0.0" gets
  // just two. Cells beyond the header count as width zero, and missing cells print nothing. Two
  // wide characters under a one-character header get two spaces.
  const Case cases[] = {
      {"two rows", Table({L"Name", L"Ver"}, {{L"a", L"1.0.0"}, {L"\u00e9", L"1"}}),
       "Name  Ver  \na     1.0.0  \n\xC3\xA9     1    \n"},
      {"header only", Table({L"Name", L"Ver"}, {}), "Name  Ver  \n"},
      {"row longer than the header", Table({L"A"}, {{L"x", L"yy", L"z"}}), "A  \nx  yy  z  \n"},
      {"row shorter than the header", Table({L"A", L"BB"}, {{L""}}), "A  BB  \n   \n"},
      {"wide cells", Table({L"\U0001F600"}, {{L""}, {L"\U0001F600\U0001F600"}}),
       "\xF0\x9F\x98\x80  \n   \n\xF0\x9F\x98\x80\xF0\x9F\x98\x80  \n"},
  };
  for (const Case& c : cases) {
    const Output output = OnConsole([&c](CStdUserInteraction& ui) { ui.PrintTable(c.rows); });
    EXPECT_EQ(c.out, output.out) << c.table;
    EXPECT_EQ("", output.err) << c.table;
  }

  Output output;
  // A header cell that the output conversion rejects makes PrintTable throw. Only the
  // interaction's trace entry is checked, not the message beneath it.
  const std::string error = what_of([&] {
    output = OnConsole(
        [](CStdUserInteraction& ui) { ui.PrintTable(Table({std::wstring(1, wchar_t(0xD800))}, {})); });
  });
  EXPECT_NE(std::string::npos, error.find("\n--tr:CStdUserInteraction: Failed to print table.")) << error;
}

// Descriptor 1 closed for the scope: every write to standard output fails.
class ClosedStdout {
 public:
  // Buffered output is flushed before the close, so it is written instead of being lost.
  ClosedStdout() : m_saved(::dup(STDOUT_FILENO)) {
    cli_test::flush_all();
    ::close(STDOUT_FILENO);
  }
  ~ClosedStdout() {
    // Drop what could not be written, so it does not appear once the descriptor is back.
    std::cout.clear();
    __fpurge(stdout);
    std::clearerr(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
  }

 private:
  int m_saved;
};

TEST(StdUserInteraction, OutputThatCannotBeWrittenIsAFailure) {
  CCliArgs cli("P", "", false);
  std::string writeOut;
  std::string success;
  std::string later;
  {
    CStdUserInteraction ui(cli);
    {
      ClosedStdout closed;
      // Both calls run while descriptor 1 is closed. Success wraps WriteOut's error in one more
      // trace entry of its own.
      writeOut = what_of([&] { ui.WriteOut("lost"); });
      success = what_of([&] { ui.Success("lost"); });
    }
    // With the descriptor back, a later Success raises no exception.
    later = cli_test::failure_of([&] { ui.Success("not printed"); });
  }
  EXPECT_EQ("Failed to write to standard output.\n--tr:CStdUserInteraction: Failed to print to stdout.",
            writeOut);
  EXPECT_EQ(
      "Failed to write to standard output.\n--tr:CStdUserInteraction: Failed to print to stdout.\n"
      "--tr:CStdUserInteraction: Failed to print success.",
      success);
  EXPECT_EQ("<no exception>", later);
}

TEST(StdUserInteraction, HelpAndDialogComeFromTheParserAndTheConsole) {
  CCliArgs cli("P", "B", false);
  CStdUserInteraction ui(cli);
  // The interaction's config dialog is a console dialog.
  EXPECT_TRUE(boost::dynamic_pointer_cast<CConsoleConfigDialog>(ui.CreateConfigDialog()));
  cli_test::fd_capture_t out(STDOUT_FILENO);
  // Usage is printed as the banner, an empty line, then two spaces, "Usage: " and the program
  // name.
  ui.PrintUsage();
  const std::string printed = out.Text();
  EXPECT_EQ("B\n\n  Usage: P\n", printed);
}

}  // namespace
}  // namespace cliargslib
