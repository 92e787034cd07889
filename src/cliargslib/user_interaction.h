#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace exc {
class exc_base_t;
}  // namespace exc

namespace cliargslib {

class AArgument;
class IConfigDialog;

// The rows PrintTable reads. Cells are wide text; widths are counted in wide characters.
class ITable {
 public:
  virtual ~ITable() = default;

  virtual std::vector<std::wstring> GetHeader() const = 0;
  virtual std::vector<std::wstring> GetRow(std::size_t index) const = 0;
  virtual std::size_t GetRowCount() const = 0;
};

// The console every command processor receives: it prints the result, reports success or failure,
// writes warnings and errors, prints help and tables, and asks questions. The convenience operations
// work on any implementation through the virtual ones; formatted forms use the plain "%N" formatter.
class IUserInteraction {
 public:
  virtual ~IUserInteraction() = default;

  virtual boost::shared_ptr<IConfigDialog> CreateConfigDialog() = 0;
  virtual void PrintTable(const ITable& table) = 0;
  // The help of the whole command tree.
  virtual void PrintUsage() = 0;
  virtual void PrintHelp(boost::shared_ptr<AArgument> command) = 0;
  virtual void Success() = 0;
  virtual void Success(const std::string& text) = 0;
  virtual void Fail() = 0;
  virtual void Fail(const std::string& text) = 0;
  virtual void Fail(const std::exception& e) = 0;
  virtual void Fail(const std::exception& e, const std::string& text) = 0;
  // Behaves as the std::exception form.
  virtual void Fail(const exc::exc_base_t& e) = 0;
  virtual void WriteOut(const std::string& text) = 0;
  virtual void WriteWarning(const std::string& text) = 0;
  virtual void WriteError(const std::string& text) = 0;

  void Print(const std::string& text);
  void Print(const std::string& format, const std::string& a1);
  void Print(const std::string& format, const std::string& a1, const std::string& a2);
  void Print(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3);
  void Print(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
             const std::string& a4);
  void Print(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
             const std::string& a4, const std::string& a5);

  // The forms with an exception add a line end and its what() text.
  void Warning(const std::string& text);
  void Warning(const std::string& text, const std::exception& e);
  void Warning(const std::string& format, const std::string& a1, const std::exception& e);
  void Warning(const std::string& format, const std::string& a1, const std::string& a2,
               const std::exception& e);
  void Warning(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
               const std::exception& e);
  void Warning(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
               const std::string& a4, const std::exception& e);

  void Error(const std::string& text);
  void Error(const std::string& text, const std::exception& e);
  void Error(const std::string& format, const std::string& a1, const std::exception& e);
  void Error(const std::string& format, const std::string& a1, const std::string& a2,
             const std::exception& e);
  void Error(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
             const std::exception& e);
  void Error(const std::string& format, const std::string& a1, const std::string& a2, const std::string& a3,
             const std::string& a4, const std::exception& e);

  // Asked through the dialog of CreateConfigDialog wrapped in a CEnvHookDialog, so an answer set in
  // the environment is taken without asking.
  std::string AskSecret(const std::string& question);
  // An empty answer throws "Password cannot be empty string." unless allowEmpty is set.
  std::string AskPassword(const std::string& question, bool allowEmpty);
  std::string AskText(const std::string& question);
  bool AskYesNo(const std::string& question);
};

}  // namespace cliargslib
