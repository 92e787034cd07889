#include "configparserlib/config_param.h"

#include <exception>
#include <sstream>
#include <string>
#include <type_traits>

#include "configparserlib/configparser_section.h"
#include "text/basic_string_num_conv.h"
#include "text/format_text.h"

namespace configparserlib {

CConfigParam::CConfigParam(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value,
                           const CUtf8String& description, bool documented, bool hasSeparator, char separator)
    : CParamRecord(group, name, value, description),
      m_defaultValue(value),
      m_documented(documented),
      m_hasSeparator(hasSeparator),
      m_separator(separator) {}

CConfigParam::~CConfigParam() = default;

bool CConfigParam::IsModified() const { return !IsDefault(); }

bool CConfigParam::IsDefault() const {
  // std::string compares the lengths first, then every byte.
  return GetValue() == m_defaultValue;
}

template <class T>
T CConfigParam::GetValueAs() const {
  using Conv = CBasicStringNumConv<CUtf8String>;
  try {
    return Conv::ToNumber<T>(CUtf8String(GetValue()));
  } catch (const std::exception& e) {
    configparser_section().warning(
        util::format_text("%1: Failed to get value converted to %2. Default used.\n%3", "CConfigParam",
                          Conv::TypeName<T>(), e.what()));
  }
  return Conv::ToNumber<T>(m_defaultValue);
}

template <class T>
void CConfigParam::SetValueAs(T value) {
  std::ostringstream text;
  if constexpr (std::is_same_v<T, float>) {
    text << static_cast<double>(value);
  } else {
    text << value;
  }
  SetValue(CUtf8String(text.str()));
}

template unsigned long CConfigParam::GetValueAs<unsigned long>() const;
template unsigned int CConfigParam::GetValueAs<unsigned int>() const;
template long CConfigParam::GetValueAs<long>() const;
template float CConfigParam::GetValueAs<float>() const;
template bool CConfigParam::GetValueAs<bool>() const;

template void CConfigParam::SetValueAs<unsigned long>(unsigned long);
template void CConfigParam::SetValueAs<unsigned int>(unsigned int);
template void CConfigParam::SetValueAs<float>(float);
template void CConfigParam::SetValueAs<bool>(bool);

}  // namespace configparserlib
