/*
 * Sends error text to the redirectors held by the process context, optionally logging it first
 * through the logging-only helpers. The fmt variants fill the format's placeholders and then take
 * the same route as log_and_report_error_with_exception.
 */
#include "options/redirector_reports.h"

#include "io/cout_multiplexor.h"
#include "logging/report_helpers.h"
#include "options/common_lib_ctx.h"
#include "text/format_text.h"

namespace logging {

namespace {

// Every helper below ends here, and the context is looked up on each call.
void report(const std::string& text) { CCommonLibCtx::Instance()->GetCoutMultiplexor()->WriteError(text); }

}  // namespace

void report_error(const std::string& text) { report(text); }

void report_exception(const std::exception& e) { report(e.what()); }

void report_error_with_exception(const std::string& text, const std::exception& e) {
  // No separator, so "Copy failed: " and "disk full" report as "Copy failed: disk full".
  report(text + e.what());
}

void log_and_report_exception(const std::exception& e) {
  // Logging comes first, so if it throws, nothing is reported.
  log_exception(e);
  report(e.what());
}

void log_and_report_error_with_exception(const std::string& text, const std::exception& e) {
  log_error_with_exception(text, e);
  report(text + "\n" + e.what());
}

void log_and_report_error_with_exception_fmt1(const std::string& format, const std::string& a1,
                                              const std::exception& e) {
  log_and_report_error_with_exception(util::format_text(format, a1), e);
}

void log_and_report_error_with_exception_fmt2(const std::string& format, const std::string& a1,
                                              const std::string& a2, const std::exception& e) {
  log_and_report_error_with_exception(util::format_text(format, a1, a2), e);
}

void log_and_report_error_with_exception_fmt3(const std::string& format, const std::string& a1,
                                              const std::string& a2, const std::string& a3,
                                              const std::exception& e) {
  log_and_report_error_with_exception(util::format_text(format, a1, a2, a3), e);
}

}  // namespace logging
