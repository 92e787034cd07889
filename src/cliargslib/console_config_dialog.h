#pragma once

#include <string>

#include "cliargslib/config_dialog.h"

namespace cliargslib {

// Asks on the process's standard output and standard input, whatever descriptors 0 and 1 are at the
// time of the call. Answers are read one line at a time, without reading past the line end; a line
// longer than 64 KiB fails.
class CConsoleConfigDialog : public IConfigDialog {
 public:
  // With echo switched off on standard input (when it is a terminal), through AskText; the terminal
  // attributes are restored however AskText ends.
  std::string AskSecret(const std::string& question) override;
  // The question as it is, then one line without its line end; at the end of input what was read.
  std::string AskText(const std::string& question) override;
  // "y"/"yes" or "n"/"no" in lower case; after four lines that are neither it throws.
  bool AskYesNo(const std::string& question) override;
  // "[Info] ", "[Warning] " or "[Error] ", the text and a line end, all on standard output.
  void Info(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Error(const std::string& text) override;
};

}  // namespace cliargslib
