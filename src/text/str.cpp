/*
 * Implements the lazily converted text value: each accessor returns the stored form, or converts
 * from the other form, caches the result and rethrows any conversion error under a trace entry.
 * The comparators and concatenation pick a form that both operands already hold, so they convert
 * nothing when they can avoid it. Otherwise they fall back to the wide form.
 */
#include "text/str.h"

#include <exception>

#include "exc/rethrow.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

str_t::str_t() : m_utf8(std::string()), m_wide(std::wstring()) {}

str_t::str_t(const std::string& utf8) : m_utf8(utf8) {}

str_t::str_t(const std::wstring& wide) : m_wide(wide) {}

const std::string& str_t::get_utf8() const {
  if (m_utf8) return *m_utf8;
  try {
    m_utf8 = unicode_to_utf8(m_wide.value());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get Utf8 string.", e);
  }
  return *m_utf8;
}

const std::wstring& str_t::get_utf16() const {
  if (m_wide) return *m_wide;
  try {
    m_wide = utf8_to_unicode(m_utf8.value());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get Utf16 string.", e);
  }
  return *m_wide;
}

std::string str_t::utf8_copy() const {
  if (!m_utf8 && !m_wide) return std::string();
  return get_utf8();
}

namespace {

enum class common_form { wide, utf8, derived_wide };

// Wide on both sides wins over UTF-8 on both; a pair where one side holds only UTF-8 and the other
// only wide goes to derived_wide.
common_form choose_form(const str_t& left, const str_t& right) {
  if (left.has_utf16() && right.has_utf16()) return common_form::wide;
  if (left.has_utf8() && right.has_utf8()) return common_form::utf8;
  return common_form::derived_wide;
}

template <class Compare>
bool ordered_before(const str_t& left, const str_t& right, Compare compare) {
  if (choose_form(left, right) == common_form::utf8) return compare(left.get_utf8(), right.get_utf8()) < 0;
  // The right value's wide form is derived first.
  const std::wstring& right_wide = right.get_utf16();
  return compare(left.get_utf16(), right_wide) < 0;
}

}  // namespace

bool str_t_less::operator()(const str_t& left, const str_t& right) const {
  // std::string::compare orders bytes as unsigned char, wide text by wchar_t value.
  return ordered_before(left, right, [](const auto& a, const auto& b) { return a.compare(b); });
}

bool str_t_iless::operator()(const str_t& left, const str_t& right) const {
  return ordered_before(left, right, [](const auto& a, const auto& b) { return icompare(a, b); });
}

str_t operator+(const str_t& left, const str_t& right) {
  if (choose_form(left, right) == common_form::utf8) return str_t(left.get_utf8() + right.get_utf8());
  const std::wstring& right_wide = right.get_utf16();
  return str_t(left.get_utf16() + right_wide);
}

}  // namespace util
