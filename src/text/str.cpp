#include "text/str.h"

#include <exception>

#include "exc/rethrow.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

str_t::str_t() : utf8_(std::string()), wide_(std::wstring()) {}

str_t::str_t(const std::string& utf8) : utf8_(utf8) {}

str_t::str_t(const std::wstring& wide) : wide_(wide) {}

const std::string& str_t::get_utf8() const {
  if (utf8_) return *utf8_;
  try {
    utf8_ = unicode_to_utf8(wide_.value());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get Utf8 string.", e);
  }
  return *utf8_;
}

const std::wstring& str_t::get_utf16() const {
  if (wide_) return *wide_;
  try {
    wide_ = utf8_to_unicode(utf8_.value());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get Utf16 string.", e);
  }
  return *wide_;
}

std::string str_t::utf8_copy() const {
  if (!utf8_ && !wide_) return std::string();
  return get_utf8();
}

}  // namespace util
