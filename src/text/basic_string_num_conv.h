#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "exc/runtime_exc.h"

// Numbers from the text of a library string, for typed configuration values. The whole text must be
// the number: no blanks around it, nothing after it, no base prefix (a leading 0 is a decimal digit).
// An empty text gives 0, a number beyond the range of T the largest (or, for a signed T after '-', the
// smallest) value, and '-' before a number of an unsigned T the number negated modulo 2^width, as
// std::num_get leaves them; none of these throws. A bool is "true" or "false" exactly, else an integer
// (0 false, any other true).
template <class S>
class CBasicStringNumConv {
 public:
  // std::num_get with nothing overridden, owned by this converter rather than the stream's locale.
  template <class Char>
  class NumGet : public std::num_get<Char> {
   public:
    explicit NumGet(size_t refs = 0) : std::num_get<Char>(refs) {}
    ~NumGet() override = default;
  };

  // The run-time type name of T without a leading '*' ("m" for unsigned long, "j" for unsigned int,
  // "l" for long, "f" for float, "b" for bool with GCC).
  template <class T>
  static std::string TypeName() {
    const char* name = typeid(T).name();
    return std::string(*name == '*' ? name + 1 : name);
  }

  // Throws exc::runtime_exc_t "Failed to convert string to type <name>." with TypeName<T>().
  template <class T>
  static T ToNumber(const S& text) {
    if constexpr (std::is_same_v<T, bool>) {
      if (text == "true") return true;
      if (text == "false") return false;
    }
    std::istringstream in(text);
    in.unsetf(std::ios_base::skipws);
    const NumGet<char> facet(1);
    std::ios_base::iostate state = std::ios_base::goodbit;
    T value{};
    const std::istreambuf_iterator<char> end;
    facet.get(std::istreambuf_iterator<char>(in), end, in, state, value);
    in.clear();
    // in_avail is -1 once the buffer is exhausted.
    if (in.rdbuf()->in_avail() > 0) {
      throw exc::runtime_exc_t("Failed to convert string to type %1.", TypeName<T>());
    }
    return value;
  }
};
