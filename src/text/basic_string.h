#pragma once

#include <cctype>
#include <cwctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace detail {
// Adds "CBasicString: IndexOf failed." as a trace entry and rethrows.
[[noreturn]] void rethrow_index_of_failure(const std::exception& e);

inline char lower_unit(char unit) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(unit)));
}
inline wchar_t lower_unit(wchar_t unit) {
  return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(unit)));
}
}  // namespace detail

// The library's string over code units of `Char` (narrow char or wide wchar_t). It is a standard
// string with no data of its own, so it converts to and from one freely. Positions and lengths count
// code units; npos (all bits set) means "none".
template <class Char>
class CBasicString : public std::basic_string<Char> {
 public:
  using base_type = std::basic_string<Char>;
  using size_type = typename base_type::size_type;
  using base_type::base_type;

  CBasicString() = default;
  CBasicString(const base_type& text) : base_type(text) {}
  CBasicString(base_type&& text) noexcept : base_type(std::move(text)) {}

  // The first position at or after `start` holding any unit of `set`; npos when none, when the set is
  // empty or when `start` lies past the end. Without case sensitivity both sides are lower-cased by
  // the C library's current locale.
  size_type IndexOf(base_type set, size_type start, bool case_sensitive) const {
    try {
      if (start > this->size()) return base_type::npos;
      if (!case_sensitive) {
        for (Char& unit : set) unit = detail::lower_unit(unit);
      }
      for (size_type position = start; position < this->size(); ++position) {
        const Char unit = case_sensitive ? (*this)[position] : detail::lower_unit((*this)[position]);
        for (const Char candidate : set) {
          if (unit == candidate) return position;
        }
      }
      return base_type::npos;
    } catch (const std::exception& e) {
      detail::rethrow_index_of_failure(e);
    }
  }
  size_type IndexOf(Char unit, size_type start, bool case_sensitive) const {
    try {
      return IndexOf(base_type(1, unit), start, case_sensitive);
    } catch (const std::exception& e) {
      detail::rethrow_index_of_failure(e);
    }
  }

  // The pieces of `text` between units of `separators`. Empty pieces are kept only with keep_empty,
  // and a separator at the very end never yields an empty last piece ("a\nb\n" gives a and b).
  static std::vector<base_type> Split(const base_type& text, const base_type& separators, bool keep_empty,
                                      bool case_sensitive) {
    std::vector<base_type> pieces;
    const CBasicString subject(text);
    size_type position = 0;
    while (!subject.empty()) {
      const size_type found = subject.IndexOf(separators, position, case_sensitive);
      if (found == base_type::npos) {
        base_type piece = subject.substr(position);
        if (keep_empty || !piece.empty()) pieces.push_back(std::move(piece));
        break;
      }
      base_type piece = subject.substr(position, found - position);
      if (keep_empty || !piece.empty()) pieces.push_back(std::move(piece));
      position = found + 1;
      if (position >= subject.size()) break;
    }
    return pieces;
  }
};
