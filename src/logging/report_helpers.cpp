/*
 * Turns a caught exception, with or without a text saying what was being done, into error records
 * on a log section built for the single call. The wide and formatted forms only build the narrow
 * text and pass it on to the narrow two-record form. So any formatting or conversion happens, and
 * can fail, before a record is written.
 */
#include "logging/report_helpers.h"

#include "logging/log_section.h"
#include "text/format_text.h"
#include "text/multibyte_text.h"

namespace logging {

void log_exception(const std::exception& e) {
  log_section_t section;
  section.error(e.what());
}

void log_error_with_exception(const std::string& text, const std::exception& e) {
  log_section_t section;
  // The context record is written before the exception's text, as two separate records rather than
  // one joined line.
  section.error(text);
  section.error(e.what());
}

void log_error_with_exception(const std::wstring& text, const std::exception& e) {
  // The conversion runs before the section is built, so its failure leaves no partial report.
  log_error_with_exception(util::unicode_to_multibyte(text), e);
}

void log_error_with_exception_fmt1(const std::string& format, const std::string& a1,
                                   const std::exception& e) {
  log_error_with_exception(util::format_text(format, a1), e);
}

void log_error_with_exception_fmt2(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::exception& e) {
  log_error_with_exception(util::format_text(format, a1, a2), e);
}

void log_error_with_exception_fmt3(const std::string& format, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::exception& e) {
  log_error_with_exception(util::format_text(format, a1, a2, a3), e);
}

void log_error_with_exception_fmt1(const std::wstring& format, const std::wstring& a1,
                                   const std::exception& e) {
  // The formatting is done on the wide strings and only the finished text is converted.
  log_error_with_exception(util::unicode_to_multibyte(util::format_text(format, a1)), e);
}

void log_error_with_exception_fmt2(const std::wstring& format, const std::wstring& a1, const std::wstring& a2,
                                   const std::exception& e) {
  log_error_with_exception(util::unicode_to_multibyte(util::format_text(format, a1, a2)), e);
}

void log_error_with_exception_fmt3(const std::wstring& format, const std::wstring& a1, const std::wstring& a2,
                                   const std::wstring& a3, const std::exception& e) {
  log_error_with_exception(util::unicode_to_multibyte(util::format_text(format, a1, a2, a3)), e);
}

}  // namespace logging
