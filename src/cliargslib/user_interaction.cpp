/*
 * Gives every console implementation its text and question helpers by funnelling them into the
 * virtual operations. Print goes to WriteOut, Warning to WriteWarning and Error to WriteError,
 * each after "%N" placeholders are filled through util::format_text. The exception forms append
 * what() on a line of its own. The Ask operations wrap a dialog from CreateConfigDialog in a
 * CEnvHookDialog and pass the question on; a failure there is rethrown with a trace naming the
 * class. No state is kept between calls.
 */
#include "cliargslib/user_interaction.h"

#include "cliargslib/env_hook_dialog.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"

namespace cliargslib {

namespace {

// Prefix that fills the "%1" of the Ask failure messages.
const char kClassName[] = "IUserInteraction";

// Joins a message and an exception with a line feed: "Cannot read" and a what() of "denied" give
// "Cannot read\ndenied". The message is appended as it is, so the text-only exception forms of
// Warning and Error never run it through the formatter.
std::string WithException(const std::string& text, const std::exception& e) {
  return text + util::format_text("\n%1", e.what());
}

}  // namespace

// The text reaches WriteOut unformatted, so a "%1" in it stays as written; only the forms with
// arguments fill placeholders.
void IUserInteraction::Print(const std::string& text) { WriteOut(text); }

void IUserInteraction::Print(const std::string& format, const std::string& a1) {
  WriteOut(util::format_text(format, a1));
}

void IUserInteraction::Print(const std::string& format, const std::string& a1, const std::string& a2) {
  WriteOut(util::format_text(format, a1, a2));
}

void IUserInteraction::Print(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3) {
  WriteOut(util::format_text(format, a1, a2, a3));
}

void IUserInteraction::Print(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4) {
  WriteOut(util::format_text(format, a1, a2, a3, a4));
}

void IUserInteraction::Print(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::string& a5) {
  WriteOut(util::format_text(format, a1, a2, a3, a4, a5));
}

void IUserInteraction::Warning(const std::string& text) { WriteWarning(text); }

void IUserInteraction::Warning(const std::string& text, const std::exception& e) {
  WriteWarning(WithException(text, e));
}

void IUserInteraction::Warning(const std::string& format, const std::string& a1, const std::exception& e) {
  WriteWarning(WithException(util::format_text(format, a1), e));
}

void IUserInteraction::Warning(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::exception& e) {
  WriteWarning(WithException(util::format_text(format, a1, a2), e));
}

void IUserInteraction::Warning(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::exception& e) {
  WriteWarning(WithException(util::format_text(format, a1, a2, a3), e));
}

void IUserInteraction::Warning(const std::string& format, const std::string& a1, const std::string& a2,
                               const std::string& a3, const std::string& a4, const std::exception& e) {
  WriteWarning(WithException(util::format_text(format, a1, a2, a3, a4), e));
}

void IUserInteraction::Error(const std::string& text) { WriteError(text); }

void IUserInteraction::Error(const std::string& text, const std::exception& e) {
  WriteError(WithException(text, e));
}

void IUserInteraction::Error(const std::string& format, const std::string& a1, const std::exception& e) {
  WriteError(WithException(util::format_text(format, a1), e));
}

void IUserInteraction::Error(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::exception& e) {
  WriteError(WithException(util::format_text(format, a1, a2), e));
}

void IUserInteraction::Error(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::exception& e) {
  WriteError(WithException(util::format_text(format, a1, a2, a3), e));
}

void IUserInteraction::Error(const std::string& format, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, const std::exception& e) {
  WriteError(WithException(util::format_text(format, a1, a2, a3, a4), e));
}

std::string IUserInteraction::AskSecret(const std::string& question) {
  try {
    // Each question gets a new dialog from CreateConfigDialog; the dialog and its wrapper are gone
    // when the call returns.
    CEnvHookDialog dialog(CreateConfigDialog());
    return dialog.AskSecret(question);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to ask secret question.", kClassName, e);
  }
}

// The emptiness check runs after AskSecret, so an empty answer is refused whether it was typed or
// taken from the environment. This error is thrown as it is, without the class-name trace that the
// Ask failures get.
std::string IUserInteraction::AskPassword(const std::string& question, bool allowEmpty) {
  std::string answer = AskSecret(question);
  if (answer.empty() && !allowEmpty) throw exc::runtime_exc_t("Password cannot be empty string.");
  return answer;
}

std::string IUserInteraction::AskText(const std::string& question) {
  try {
    CEnvHookDialog dialog(CreateConfigDialog());
    return dialog.AskText(question);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to ask question.", kClassName, e);
  }
}

bool IUserInteraction::AskYesNo(const std::string& question) {
  try {
    CEnvHookDialog dialog(CreateConfigDialog());
    return dialog.AskYesNo(question);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to ask YesNo question.", kClassName, e);
  }
}

}  // namespace cliargslib
