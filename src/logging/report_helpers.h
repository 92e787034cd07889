#pragma once

#include <exception>
#include <string>

// One-call reports of a failure from a catch block: the texts go as error records to the process log
// on a temporary section with the empty name. The helpers catch nothing: a failure while logging
// reaches their caller.
//
// The forms that also hand the report to the process's standard-output redirectors are in
// options/redirector_reports.h, beside the process context that owns the redirectors.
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

}  // namespace logging
