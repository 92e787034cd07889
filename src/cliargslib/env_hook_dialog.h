#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "cliargslib/config_dialog.h"

namespace cliargslib {

// Answers from the environment when the variable of that kind of question is set (also when set to
// the empty text), so that a command can run unattended; otherwise asks the wrapped dialog. The
// variables are read at each question:
//   OSKEL_ANSWER_FOR_SECRET_QUESTION  any text
//   OSKEL_ANSWER_FOR_TEXT_QUESTION    any text
//   OSKEL_ANSWER_FOR_YES_NO_QUESTION  "yes" or "no" in any letter case
class CEnvHookDialog : public IConfigDialog {
 public:
  explicit CEnvHookDialog(const boost::shared_ptr<IConfigDialog>& dialog);
  ~CEnvHookDialog() override;

  std::string AskSecret(const std::string& question) override;
  std::string AskText(const std::string& question) override;
  bool AskYesNo(const std::string& question) override;
  // Passed on to the wrapped dialog.
  void Info(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Error(const std::string& text) override;

 private:
  boost::shared_ptr<IConfigDialog> m_dialog;
};

}  // namespace cliargslib
