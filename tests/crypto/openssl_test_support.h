#pragma once

#include <openssl/evp.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>

// Mismatches found inside a forked child, handed back to the parent as text ("" when all held).
class child_checks_t {
 public:
  template <class A, class B>
  void eq(const A& expected, const B& actual, const std::string& what) {
    if (!(expected == actual)) {
      std::ostringstream text;
      text << what << ": expected [" << expected << "], got [" << actual << "]\n";
      m_failures += text.str();
    }
  }
  void is_true(bool condition, const std::string& what) {
    if (!condition) m_failures += what + ": not true\n";
  }
  // what() of the exception that `action` throws.
  static std::string failure_of(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "nothing thrown";
  }
  const std::string& failures() const { return m_failures; }

 private:
  std::string m_failures;
};

// The directory of the running test binary.
inline std::string test_binary_dir() {
  char path[PATH_MAX] = {};
  if (readlink("/proc/self/exe", path, sizeof(path) - 1) <= 0) return "";
  const std::string text(path);
  return text.substr(0, text.rfind('/'));
}
