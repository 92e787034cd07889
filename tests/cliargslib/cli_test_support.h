#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cliargslib/argument.h"
#include "cliargslib/config_dialog.h"
#include "cliargslib/user_interaction.h"
#include "exc/exc_base.h"
#include "text/split_join.h"

namespace cli_test {

// The what() text of the exception the call throws, or "<no exception>" when it returns: for tables
// where some cases succeed (support/what_of.h fails the test when nothing is thrown).
template <class Call>
std::string failure_of(Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

inline void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

// Puts a memory file on descriptor `fd` (1 or 2) until Text() or the end of the scope. Keep test
// assertions outside the scope: a failing one would print into the capture.
class fd_capture_t {
 public:
  explicit fd_capture_t(int fd) : m_fd(fd), m_saved(::dup(fd)), m_file(::memfd_create("capture", 0)) {
    if (m_saved < 0 || m_file < 0) throw std::runtime_error("cannot set up the capture");
    flush_all();
    ::dup2(m_file, m_fd);
  }
  ~fd_capture_t() {
    Restore();
    if (m_file >= 0) ::close(m_file);
  }
  fd_capture_t(const fd_capture_t&) = delete;
  fd_capture_t& operator=(const fd_capture_t&) = delete;

  // Ends the capture and returns what was written.
  std::string Text() {
    Restore();
    std::string text;
    ::lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(m_file, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  void Restore() {
    if (m_saved < 0) return;
    flush_all();
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
    m_saved = -1;
  }

  int m_fd;
  int m_saved;
  int m_file;
};

// Standard output and standard error captured together.
struct std_capture_t {
  fd_capture_t out{STDOUT_FILENO};
  fd_capture_t err{STDERR_FILENO};
};

// Descriptor 0 reads the given bytes, then the end of input, for the scope: from a pipe (grown to hold
// them) or from a memory file, which unlike a pipe can be positioned.
class stdin_feed_t {
 public:
  enum source_t { pipe, file };

  explicit stdin_feed_t(const std::string& input, source_t source = pipe) : m_saved(::dup(STDIN_FILENO)) {
    int ends[2] = {-1, -1};
    if (source == pipe) {
      if (m_saved < 0 || ::pipe(ends) != 0) throw std::runtime_error("cannot feed standard input");
      if (input.size() > 65536) ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(input.size()));
    } else {
      ends[0] = ends[1] = ::memfd_create("stdin", 0);
      if (m_saved < 0 || ends[0] < 0) throw std::runtime_error("cannot feed standard input");
    }
    if (::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("cannot feed standard input");
    }
    if (source == pipe) {
      ::close(ends[1]);
    } else {
      ::lseek(ends[0], 0, SEEK_SET);
    }
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  }
  ~stdin_feed_t() {
    ::dup2(m_saved, STDIN_FILENO);
    ::close(m_saved);
  }
  stdin_feed_t(const stdin_feed_t&) = delete;
  stdin_feed_t& operator=(const stdin_feed_t&) = delete;

 private:
  int m_saved;
};

// Sets (or, with a null value, removes) an environment variable for the scope.
class env_scope_t {
 public:
  env_scope_t(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~env_scope_t() {
    if (m_had) {
      ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }
  env_scope_t(const env_scope_t&) = delete;
  env_scope_t& operator=(const env_scope_t&) = delete;

 private:
  std::string m_name;
  bool m_had = false;
  std::string m_old;
};

// Relation entries hold their arguments by shared pointer, so arguments related to each other keep
// each other alive. Clears the relation records of the arguments it was given at the end of the scope.
class relations_released_t {
 public:
  void Add(const boost::shared_ptr<cliargslib::AArgument>& argument) { m_arguments.push_back(argument); }
  ~relations_released_t() {
    for (const auto& argument : m_arguments) {
      argument->GetRelations().Requires.clear();
      argument->GetRelations().IncompatibleWith.clear();
    }
  }

 private:
  std::vector<boost::shared_ptr<cliargslib::AArgument>> m_arguments;
};

// A dialog with fixed answers that records what it was asked.
class scripted_dialog_t : public cliargslib::IConfigDialog {
 public:
  std::string AskSecret(const std::string& question) override {
    calls.push_back("AskSecret:" + question);
    return secret;
  }
  std::string AskText(const std::string& question) override {
    calls.push_back("AskText:" + question);
    return text;
  }
  bool AskYesNo(const std::string& question) override {
    calls.push_back("AskYesNo:" + question);
    return yes;
  }
  void Info(const std::string& t) override { calls.push_back("Info:" + t); }
  void Warning(const std::string& t) override { calls.push_back("Warning:" + t); }
  void Error(const std::string& t) override { calls.push_back("Error:" + t); }

  std::string secret = "dialog secret";
  std::string text = "dialog text";
  bool yes = true;
  std::vector<std::string> calls;
};

// Records every virtual call as "<operation>:<text>"; PrintHelp records the command's names.
class recording_interaction_t : public cliargslib::IUserInteraction {
 public:
  boost::shared_ptr<cliargslib::IConfigDialog> CreateConfigDialog() override {
    calls.push_back("CreateConfigDialog");
    return dialog;
  }
  void PrintTable(const cliargslib::ITable&) override { calls.push_back("PrintTable"); }
  void PrintUsage() override { calls.push_back("PrintUsage"); }
  void PrintHelp(boost::shared_ptr<cliargslib::AArgument> command) override {
    calls.push_back("PrintHelp:" + (command ? util::join_list(command->GetNames(), false) : "<null>"));
  }
  void Success() override { calls.push_back("Success"); }
  void Success(const std::string& t) override { calls.push_back("Success:" + t); }
  void Fail() override { calls.push_back("Fail"); }
  void Fail(const std::string& t) override { calls.push_back("Fail:" + t); }
  void Fail(const std::exception& e) override { calls.push_back(std::string("FailException:") + e.what()); }
  void Fail(const std::exception& e, const std::string& t) override {
    calls.push_back(std::string("FailException:") + e.what() + "|" + t);
  }
  void Fail(const exc::exc_base_t& e) override { calls.push_back(std::string("FailExcBase:") + e.what()); }
  void WriteOut(const std::string& t) override { calls.push_back("WriteOut:" + t); }
  void WriteWarning(const std::string& t) override { calls.push_back("WriteWarning:" + t); }
  void WriteError(const std::string& t) override { calls.push_back("WriteError:" + t); }

  boost::shared_ptr<scripted_dialog_t> dialog = boost::make_shared<scripted_dialog_t>();
  std::vector<std::string> calls;
};

}  // namespace cli_test
