#pragma once

#include <exception>
#include <string>

// The report helpers that also hand a failure to the process's standard-output redirectors, so that
// whoever reads a redirected output learns of the error too. The redirectors are reached through the
// process context (CCommonLibCtx::GetCoutMultiplexor); with none registered the registry writes the
// report to the log instead. The logging-only helpers are in logging/report_helpers.h. Nothing is
// caught: a failure while logging or reporting reaches the caller.
namespace logging {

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
