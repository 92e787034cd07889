#pragma once

#include <string>

namespace cliargslib {

// A question dialog: how a command asks the user for a decision, a text or a secret.
class IConfigDialog {
 public:
  virtual ~IConfigDialog() = default;

  virtual std::string AskSecret(const std::string& question) = 0;
  virtual std::string AskText(const std::string& question) = 0;
  virtual bool AskYesNo(const std::string& question) = 0;
  virtual void Info(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
};

}  // namespace cliargslib
