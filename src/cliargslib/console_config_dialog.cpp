#include "cliargslib/console_config_dialog.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"

namespace cliargslib {

namespace {

const int kFurtherTries = 3;

void WriteOut(const std::string& text) { std::cout << text << std::flush; }

// An answer line holds at most this many bytes.
const size_t kMaxLineLength = 64 * 1024;
const size_t kBlockSize = 4096;

// One read of standard input, again when a signal interrupted it; 0 at the end of input.
size_t ReadSome(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw posix::errno_exc_t("Failed to read an answer from standard input.", errno);
  }
}

void Append(std::string& line, const char* bytes, size_t count) {
  if (count > kMaxLineLength - line.size()) {
    throw exc::runtime_exc_t(
        "Failed to read an answer from standard input: the line is longer than %1 bytes.", kMaxLineLength);
  }
  line.append(bytes, count);
}

// A regular file is read in blocks and then positioned just after the line end, so that whoever reads
// standard input next still finds what follows it.
bool ReadLineInBlocks(std::string& line, off_t start) {
  char block[kBlockSize];
  for (;;) {
    const size_t n = ReadSome(block, sizeof block);
    if (n == 0) return !line.empty();
    const char* end = static_cast<const char*>(std::memchr(block, '\n', n));
    Append(line, block, end == nullptr ? n : static_cast<size_t>(end - block));
    if (end != nullptr) {
      if (::lseek(STDIN_FILENO, start + static_cast<off_t>(line.size()) + 1, SEEK_SET) == -1) {
        throw posix::errno_exc_t("Failed to read an answer from standard input.", errno);
      }
      return true;
    }
  }
}

// Any other input (a terminal, a pipe) cannot give back what was read past the line end: byte by
// byte.
bool ReadLineByteByByte(std::string& line) {
  for (;;) {
    char c = 0;
    if (ReadSome(&c, 1) == 0) return !line.empty();
    if (c == '\n') return true;
    Append(line, &c, 1);
  }
}

// One line without its end, at most kMaxLineLength bytes; nothing after the line end is taken away
// from whoever reads standard input next. False at the end of input with nothing read.
bool ReadLine(std::string& line) {
  std::cout << std::flush;
  line.clear();
  struct stat info;
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t start = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (start != -1) return ReadLineInBlocks(line, start);
  }
  return ReadLineByteByByte(line);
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
