#pragma once

#include <boost/optional.hpp>

#include <string>

namespace util {

// The path and name type of the file layers: a text held as UTF-8, as wide text (one code point per
// element) or both. Each layer asks for the form it needs; the missing form is derived once, on the
// first request, and kept. Because that first request writes from a const accessor, one value must
// not be shared between threads while a form is still missing.
class str_t {
 public:
  // Both forms present and empty.
  str_t();
  str_t(const std::string& utf8);
  str_t(const std::wstring& wide);

  // The wide form is encoded without validation; failure adds the trace entry
  // "Failed to get Utf8 string.".
  const std::string& get_utf8() const;
  // The UTF-8 form is decoded strictly; text that is not valid UTF-8 fails with the trace entry
  // "Failed to get Utf16 string." and the wide form stays absent.
  const std::wstring& get_utf16() const;
  // The UTF-8 form, or empty text when the value holds no form at all.
  std::string utf8_copy() const;

  // Both forms present if and only if asked for; used to pick the form in which two values meet.
  bool has_utf8() const { return static_cast<bool>(m_utf8); }
  bool has_utf16() const { return static_cast<bool>(m_wide); }

 private:
  mutable boost::optional<std::string> m_utf8;
  mutable boost::optional<std::wstring> m_wide;
};

// Orderings for containers keyed by str_t. Both wide forms present: compare those; else both UTF-8
// forms present: compare those; else the wide forms, derived as needed (which may throw). Code units
// in order, UTF-8 bytes unsigned.
struct str_t_less {
  bool operator()(const str_t& left, const str_t& right) const;
};
// The same without regard to letter case.
struct str_t_iless {
  bool operator()(const str_t& left, const str_t& right) const;
};

// Holds only the concatenation in the form chosen as the comparators choose.
str_t operator+(const str_t& left, const str_t& right);

}  // namespace util
