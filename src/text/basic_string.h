#pragma once

#include <string>
#include <utility>

// The library's string over code units of `Char` (narrow char or wide wchar_t). It is a standard
// string with no data of its own, so it converts to and from one freely.
template <class Char>
class CBasicString : public std::basic_string<Char> {
 public:
  using base_type = std::basic_string<Char>;
  using base_type::base_type;

  CBasicString() = default;
  CBasicString(const base_type& text) : base_type(text) {}
  CBasicString(base_type&& text) noexcept : base_type(std::move(text)) {}
};
