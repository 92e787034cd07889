#include "cliargslib/console_config_dialog.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"

namespace cliargslib {

namespace {

const int kFurtherTries = 3;

void WriteOut(const std::string& text) { std::cout << text << std::flush; }

// Byte by byte, so that nothing after the line end is taken away from whoever reads standard input
// next. False at the end of input with nothing read.
bool ReadLine(std::string& line) {
  std::cout << std::flush;
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw posix::errno_exc_t("Failed to read an answer from standard input.", errno);
    }
    if (n == 0) return !line.empty();
    if (c == '\n') return true;
    line.push_back(c);
  }
}

bool IsYes(const std::string& answer) { return answer == "y" || answer == "yes"; }
bool IsNo(const std::string& answer) { return answer == "n" || answer == "no"; }

// Restores the terminal attributes saved at construction, if there were any to save.
class EchoOff {
 public:
  EchoOff() : m_saved(), m_active(::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
    if (!m_active) return;
    termios silent = m_saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  }
  ~EchoOff() {
    if (m_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios m_saved;
  bool m_active;
};

}  // namespace

std::string CConsoleConfigDialog::AskSecret(const std::string& question) {
  std::string answer;
  {
    EchoOff echoOff;
    answer = AskText(question);
  }
  std::cout << '\n' << std::flush;
  return answer;
}

std::string CConsoleConfigDialog::AskText(const std::string& question) {
  WriteOut(question);
  std::string line;
  ReadLine(line);
  return line;
}

bool CConsoleConfigDialog::AskYesNo(const std::string& question) {
  WriteOut(question + "(yes/no): ");
  std::string line;
  for (int attempt = 0;; ++attempt) {
    if (ReadLine(line)) {
      if (IsYes(line)) return true;
      if (IsNo(line)) return false;
    }
    if (attempt == kFurtherTries) break;
    WriteOut("Please type 'yes' or 'no': ");
  }
  throw exc::runtime_exc_t("No valid answer has been provided (expected 'yes' or 'no').");
}

void CConsoleConfigDialog::Info(const std::string& text) { std::cout << "[Info] " << text << std::endl; }

void CConsoleConfigDialog::Warning(const std::string& text) {
  std::cout << "[Warning] " << text << std::endl;
}

void CConsoleConfigDialog::Error(const std::string& text) { std::cout << "[Error] " << text << std::endl; }

}  // namespace cliargslib
