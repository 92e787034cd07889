/*
 * Wraps another dialog so that each question is first answered from the environment variable of
 * its kind, which is read afresh on every call. The wrapped dialog is asked only when that
 * variable is absent. A failure from either source is rethrown with a trace message naming the
 * kind of question. Info, Warning and Error go straight to the wrapped dialog.
 */
#include "cliargslib/env_hook_dialog.h"

#include <cstdlib>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/string_helpers.h"

namespace cliargslib {

namespace {

const char kSecretVariable[] = "OSKEL_ANSWER_FOR_SECRET_QUESTION";
const char kTextVariable[] = "OSKEL_ANSWER_FOR_TEXT_QUESTION";
const char kYesNoVariable[] = "OSKEL_ANSWER_FOR_YES_NO_QUESTION";

// The variable's value; false when it is not in the environment.
bool ReadVariable(const char* name, std::string& value) {
  // getenv gives null only for an absent variable; a variable set to empty text yields an empty
  // answer, which is returned as it is.
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

}  // namespace

CEnvHookDialog::CEnvHookDialog(const boost::shared_ptr<IConfigDialog>& dialog) : m_dialog(dialog) {}

CEnvHookDialog::~CEnvHookDialog() = default;

std::string CEnvHookDialog::AskSecret(const std::string& question) {
  try {
    std::string answer;
    if (ReadVariable(kSecretVariable, answer)) return answer;
    return m_dialog->AskSecret(question);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CEnvHookDialog: Failed to ask secret question to pnm", e);
  }
}

std::string CEnvHookDialog::AskText(const std::string& question) {
  try {
    std::string answer;
    if (ReadVariable(kTextVariable, answer)) return answer;
    return m_dialog->AskText(question);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CEnvHookDialog: Failed to ask question to pnm", e);
  }
}

bool CEnvHookDialog::AskYesNo(const std::string& question) {
  try {
    std::string answer;
    if (!ReadVariable(kYesNoVariable, answer)) return m_dialog->AskYesNo(question);
    // After lower-casing, "YES" or "No" are accepted, but only the full words match: "y" or " yes"
    // with a blank do not.
    answer = util::to_lower(answer);
    if (answer == "yes") return true;
    if (answer == "no") return false;
    // A bad value throws instead of falling back to the wrapped dialog, so an unattended run stops
    // here rather than waiting for input.
    throw exc::runtime_exc_t(
        "Invalid answer, \xE2\x80\x98yes\xE2\x80\x99 or \xE2\x80\x98no\xE2\x80\x99 is expected.");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CEnvHookDialog: Failed to ask yes/no question", e);
  }
}

void CEnvHookDialog::Info(const std::string& text) { m_dialog->Info(text); }

void CEnvHookDialog::Warning(const std::string& text) { m_dialog->Warning(text); }

void CEnvHookDialog::Error(const std::string& text) { m_dialog->Error(text); }

}  // namespace cliargslib
