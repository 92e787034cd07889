#pragma once

#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>

#include "cliargslib/user_interaction.h"

namespace cliargslib {

class CCliArgs;

// The console on the process's standard output and standard error, for one command. The first
// success or failure report finishes it; later reports are ignored. Results, success texts and
// warnings go to standard output; failure texts and errors to standard error. Help is printed by the
// parser it refers to, which must outlive it.
class CStdUserInteraction : public IUserInteraction {
 public:
  explicit CStdUserInteraction(CCliArgs& cliArgs);
  // Finishes an open console with an empty failure report, which prints nothing.
  ~CStdUserInteraction() override;
  CStdUserInteraction(const CStdUserInteraction&) = delete;
  CStdUserInteraction& operator=(const CStdUserInteraction&) = delete;

  // A console dialog; the ask operations wrap it in the environment hook.
  boost::shared_ptr<IConfigDialog> CreateConfigDialog() override;
  // The header cells fix the column widths (in wide characters); every line, the header included,
  // ends with the two-blank separator. Cells beyond the header's count are written unpadded.
  void PrintTable(const ITable& table) override;
  void PrintUsage() override;
  void PrintHelp(boost::shared_ptr<AArgument> command) override;
  void Success() override;
  void Success(const std::string& text) override;
  void Fail() override;
  void Fail(const std::string& text) override;
  void Fail(const std::exception& e) override;
  // The exception's text, a line end, then the text.
  void Fail(const std::exception& e, const std::string& text) override;
  void Fail(const exc::exc_base_t& e) override;
  void WriteOut(const std::string& text) override;
  // "Warning: " and the text, on standard output.
  void WriteWarning(const std::string& text) override;
  // "Error: " and the text, on standard error.
  void WriteError(const std::string& text) override;

 private:
  void WriteErr(const std::string& text);

  CCliArgs& m_cliArgs;
  bool m_finished = false;
};

}  // namespace cliargslib
