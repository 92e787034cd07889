#pragma once

#include <exception>
#include <string>

// One-call reports of a failure from a catch block: the texts go as error records to the process log
// on a temporary section with the empty name, and the reporting forms also hand them to the process's
// standard-output redirectors, so that whoever reads a redirected output learns of the error too.
// The helpers catch nothing: a failure while logging or reporting reaches their caller.
namespace logging {

// One error record of the exception's text (several lines when the text has several).
void log_exception(const std::exception& e);
// Two error records, the text and then the exception's text; no line naming the thread.
void log_error_with_exception(const std::string& text, const std::exception& e);
// The wide text is converted to the process locale's multibyte text first.
void log_error_with_exception(const std::wstring& text, const std::exception& e);
// The text is util::format_text of the format and the arguments.
void log_error_with_exception_fmt1(const std::string& format, const std::string& a1, const std::exception& e);
void log_error_with_exception_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::exception& e);
void log_error_with_exception_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::exception& e);
void log_error_with_exception_fmt1(const std::wstring& format, const std::wstring& a1,
                                   const std::exception& e);
void log_error_with_exception_fmt2(const std::wstring& format, const std::wstring& a1, const std::wstring& a2,
                                   const std::exception& e);
void log_error_with_exception_fmt3(const std::wstring& format, const std::wstring& a1, const std::wstring& a2,
                                   const std::wstring& a3, const std::exception& e);

// To the redirectors only (io::CCoutMultiplexor::WriteError); nothing is logged by these.
void report_error(const std::string& text);
void report_exception(const std::exception& e);
// The text immediately followed by the exception's text, no separator.
void report_error_with_exception(const std::string& text, const std::exception& e);

// Logged first, then reported.
void log_and_report_exception(const std::exception& e);
// Reported as the text, a line feed and the exception's text.
void log_and_report_error_with_exception(const std::string& text, const std::exception& e);
void log_and_report_error_with_exception_fmt1(const std::string& format, const std::string& a1,
                                              const std::exception& e);
void log_and_report_error_with_exception_fmt2(const std::string& format, const std::string& a1,
                                              const std::string& a2, const std::exception& e);
void log_and_report_error_with_exception_fmt3(const std::string& format, const std::string& a1,
                                              const std::string& a2, const std::string& a3,
                                              const std::exception& e);

}  // namespace logging
