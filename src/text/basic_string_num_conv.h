#pragma once

#include <locale>
#include <sstream>
#include <string>
#include <typeinfo>

#include "exc/runtime_exc.h"

// Numbers from the text of a library string, for typed configuration values. The whole text must be
// the number: no blanks around it, nothing after it. An empty text gives 0 and a number beyond the
// range of T the largest (or smallest) value, as std::num_get leaves them.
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

  // Throws exc::runtime_exc_t "Failed to convert string to type <name>." with the run-time type name
  // of T ("m" for unsigned long, "j" for unsigned int, "b" for bool).
  template <class T>
  static T ToNumber(const S& text) {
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
      throw exc::runtime_exc_t("Failed to convert string to type %1.", std::string(typeid(T).name()));
    }
    return value;
  }
};
