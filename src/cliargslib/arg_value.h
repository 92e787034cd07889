#pragma once

#include <string>
#include <vector>

#include "cliargslib/argument.h"

namespace cliargslib {

// Plain value holders: the template argument of CArgBase.
template <class T>
struct CArgValue {
  using value_type = T;

  const T& Get() const { return m_value; }

  T m_value = DefaultArgValue<T>();
  bool m_isSet = false;
};

template <class T>
struct CArgValueList {
  using value_type = std::vector<T>;

  const std::vector<T>& Get() const { return m_values; }

  std::vector<T> m_values;
  bool m_isSet = false;
};

// An argument holding one value holder. Command callbacks read the parsed value through GetValue.
template <class V>
class CArgBase : public AArgument {
 public:
  const typename V::value_type& GetValue() const { return m_argValue.Get(); }
  bool IsSet() const override { return m_argValue.m_isSet; }

 protected:
  CArgBase(const std::string& names, EArgValueType valueType, const std::string& description)
      : AArgument(names, valueType, description) {}

  V m_argValue;
};

}  // namespace cliargslib
