// Narrowing that refuses to lose a value: util::checked_cast<To>(value).
#pragma once

#include <type_traits>
#include <typeinfo>

namespace util {

namespace detail {

// The type's name in the platform's run-time type encoding ("h", "t", "j", "N5boost9gregorian9greg_yearE",
// ...), as the cast messages print it.
template <typename T>
const char* type_code() {
  const char* name = typeid(T).name();
  return *name == '*' ? name + 1 : name;
}

template <typename T, typename = void>
struct has_value_type : std::false_type {};
template <typename T>
struct has_value_type<T, std::void_t<typename T::value_type>> : std::true_type {};

// Every integer type prints as the same decimal text, and a float as the double it widens to.
[[noreturn]] void throw_cast_failure(const char* from, const char* to, long value);
[[noreturn]] void throw_cast_failure(const char* from, const char* to, unsigned long value);
[[noreturn]] void throw_cast_failure(const char* from, const char* to, double value);

template <typename To, typename From>
[[noreturn]] void throw_cast_failure_for(From value) {
  if constexpr (std::is_floating_point<From>::value) {
    throw_cast_failure(type_code<From>(), type_code<To>(), static_cast<double>(value));
  } else if constexpr (std::is_signed<From>::value) {
    throw_cast_failure(type_code<From>(), type_code<To>(), static_cast<long>(value));
  } else {
    throw_cast_failure(type_code<From>(), type_code<To>(), static_cast<unsigned long>(value));
  }
}

template <typename To, typename From>
void check_fits(From value, To converted) {
  // NaN never equals itself, so it is refused too.
  if (!(static_cast<From>(converted) == value)) {
    throw_cast_failure_for<To>(value);
  }
}

}  // namespace detail

// Returns the value as To when converting it there and back gives the same value; otherwise throws
// exc::CRuntimeExcWithStack "Unable to cast value from [<From>] to [<To>]. Value: [<value>]".
// A class target with a value_type (a calendar field type) is first checked against that type, so a
// value it cannot hold at all gets this message before the class applies its own range.
template <typename To, typename From>
To checked_cast(From value) {
  if constexpr (std::is_class<To>::value && detail::has_value_type<To>::value) {
    using inner_t = typename To::value_type;
    const inner_t inner = static_cast<inner_t>(value);
    if (!(static_cast<From>(inner) == value)) {
      detail::throw_cast_failure_for<To>(value);
    }
    return To(inner);
  } else {
    const To converted = static_cast<To>(value);
    detail::check_fits<To, From>(value, converted);
    return converted;
  }
}

}  // namespace util
