#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "exc/format_keeping_errno.h"
#include "logging/process_log.h"

namespace logging {

// What every component writes its log lines through. Messages and info lines stand at the calling
// thread's trace depth (or a depth the caller gives); warnings and errors always at depth 0. Writing
// never throws.
class ILogSection {
 public:
  virtual ~ILogSection() = default;

  virtual void info(const std::string& text) = 0;
  virtual void info_at(int32_t depth, const std::string& text) = 0;
  virtual void message(const std::string& text) = 0;
  virtual void message_at(int32_t depth, const std::string& text) = 0;
  // The calling thread's depth, passed through `depth_hook`; no caller of this system passes an
  // argument that a section reads.
  virtual int32_t depth(const void* argument) = 0;
  virtual int32_t depth_hook(int32_t depth, const void* argument) = 0;
  virtual void warning(const std::string& text) = 0;
  virtual void warning_exception(const std::exception& e) = 0;
  virtual void warning_with_exception(const std::string& text, const std::exception& e) = 0;
  virtual void error(const std::string& text) = 0;
  // The text, the exception's text and a line naming the thread that built the exception.
  virtual void error_with_exception(const std::string& text, const std::exception& e) = 0;
  virtual void error_exception(const std::exception& e) = 0;
  virtual bool is_masking() const = 0;
  // "****" while the log masks sensitive values (passwords, keys), else the text itself.
  virtual std::string mask(const std::string& text) const = 0;
  virtual bool is_disabled() const = 0;
  virtual thread_depth_t& depth_counter() = 0;
};

// A named writer on a log: the name, cut or padded to nine characters, is the prefix of its lines.
class log_section_t : public ILogSection {
 public:
  // The empty name, on the process log.
  log_section_t();
  // On the process log; the first section built in a process creates it.
  explicit log_section_t(const std::string& name);
  log_section_t(const std::string& name, const boost::shared_ptr<log_t>& log);
  log_section_t(const log_section_t& other);
  log_section_t& operator=(const log_section_t&) = delete;
  ~log_section_t() override;

  void info(const std::string& text) override;
  void info_at(int32_t depth, const std::string& text) override;
  void message(const std::string& text) override;
  void message_at(int32_t depth, const std::string& text) override;
  int32_t depth(const void* argument) override;
  int32_t depth_hook(int32_t depth, const void* argument) override;
  void warning(const std::string& text) override;
  void warning_exception(const std::exception& e) override;
  void warning_with_exception(const std::string& text, const std::exception& e) override;
  void error(const std::string& text) override;
  void error_with_exception(const std::string& text, const std::exception& e) override;
  void error_exception(const std::exception& e) override;
  bool is_masking() const override;
  std::string mask(const std::string& text) const override;
  bool is_disabled() const override;
  thread_depth_t& depth_counter() override;

  const boost::shared_ptr<log_t>& get_log() const;
  void set_prefix(const std::string& name);
  void info_top(const std::string& text);

  // Each formats its text with util::format_message first; the caller's errno survives the formatting.
  void info_fmt1(const std::string& format, const std::string& a1) { info_fmt(format, a1); }
  void info_fmt2(const std::string& format, const std::string& a1, const std::string& a2) {
    info_fmt(format, a1, a2);
  }
  void info_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                 const std::string& a3) {
    info_fmt(format, a1, a2, a3);
  }
  void info_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                 const std::string& a3, const std::string& a4) {
    info_fmt(format, a1, a2, a3, a4);
  }
  void error_with_exception_fmt1(const std::string& format, const std::string& a1, const std::exception& e) {
    error_with_exception_fmt(format, e, a1);
  }
  void error_with_exception_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                                 const std::exception& e) {
    error_with_exception_fmt(format, e, a1, a2);
  }
  void error_with_exception_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                                 const std::string& a3, const std::exception& e) {
    error_with_exception_fmt(format, e, a1, a2, a3);
  }
  void error_with_exception_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                                 const std::string& a3, const std::string& a4, const std::exception& e) {
    error_with_exception_fmt(format, e, a1, a2, a3, a4);
  }
  void warning_with_exception_fmt1(const std::string& format, const std::string& a1,
                                   const std::exception& e) {
    warning_with_exception_fmt(format, e, a1);
  }
  void warning_with_exception_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::exception& e) {
    warning_with_exception_fmt(format, e, a1, a2);
  }
  void warning_with_exception_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::exception& e) {
    warning_with_exception_fmt(format, e, a1, a2, a3);
  }
  void warning_with_exception_fmt4(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::string& a4, const std::exception& e) {
    warning_with_exception_fmt(format, e, a1, a2, a3, a4);
  }

 private:
  template <class... Args>
  void info_fmt(const std::string& format, const Args&... args) {
    info_at(0, exc::format_keeping_errno(format, args...));
  }
  template <class... Args>
  void error_with_exception_fmt(const std::string& format, const std::exception& e, const Args&... args) {
    error_with_exception(exc::format_keeping_errno(format, args...), e);
  }
  template <class... Args>
  void warning_with_exception_fmt(const std::string& format, const std::exception& e, const Args&... args) {
    warning_with_exception(exc::format_keeping_errno(format, args...), e);
  }

  void write(int32_t level, int32_t depth, const std::string& text);
  // "\nAn exception was thrown from thread [N]." with the id of the thread that built the exception,
  // "n/a" when it carries none.
  static std::string thread_line(const std::exception& e);

  line_format_ptr_t m_line_format;
  boost::shared_ptr<log_t> m_log;
  bool m_disabled;
};

}  // namespace logging
