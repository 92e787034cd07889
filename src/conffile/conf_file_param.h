#pragma once

#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "conffile/conf_file_log.h"
#include "configparserlib/config_area.h"
#include "configparserlib/config_param.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/utf8_string.h"

namespace wdrcommonlib {
namespace conffile {

namespace detail {
// A default value as the text a parameter starts with: bool "true"/"false", integers in decimal
// (16- and 32-bit unsigned ones as the same unsigned 64-bit number), a float widened to double with 6
// significant digits ("0.9"), a string as it is, a list joined with the holder's separator.
std::string DefaultText(bool value);
std::string DefaultText(unsigned short value);
std::string DefaultText(int value);
std::string DefaultText(unsigned int value);
std::string DefaultText(long value);
std::string DefaultText(unsigned long value);
std::string DefaultText(float value);
std::string DefaultText(const std::string& value);
std::string DefaultText(const std::vector<std::string>& value, char separator);

// A bound as the clamping warnings show it; a float with 3 decimals, so its smallest positive
// normal value shows as "0".
std::string BoundText(bool value);
std::string BoundText(unsigned int value);
std::string BoundText(unsigned long value);
std::string BoundText(float value);
}  // namespace detail

// The typed holder of one key of the agent configuration file. A scope builds it with its section
// and key; Register then creates the key's parameter in the configuration area with the default
// value's text. The holder keeps no value of its own: each read converts the parameter's current
// text again.
template <class T>
class CConfFileParamBase {
 public:
  CConfFileParamBase(const std::string& section, const std::string& key, char separator = ',')
      : m_separator(separator), m_section(section), m_key(key) {}

  // Creates the parameter (value and default the default's text, flagged documented as given, with a
  // separator whenever the holder's is not NUL) and files it in the area. A second call throws
  // "Pointer on parameter already set."; every failure carries the trace entry
  // "CConfFileParamBase: Failed to register parameter [section.key].".
  void Register(configparserlib::CConfigArea& area, const T& defaultValue, const std::string& description,
                bool documented) {
    try {
      if (m_param) {
        throw exc::runtime_exc_t("Pointer on parameter already set.");
      }
      m_param = std::make_shared<configparserlib::CConfigParam>(
          CUtf8String(m_section), CUtf8String(m_key), CUtf8String(ToDefaultText(defaultValue)),
          CUtf8String(description), documented, m_separator != '\0');
      area.AddParam(m_param);
    } catch (const std::exception& e) {
      exc::rethrow_with_trace_fmt3("%1: Failed to register parameter [%2.%3].", "CConfFileParamBase",
                                   m_section, m_key, e);
    }
  }

  // The current text of a string key, unchanged.
  std::string Get() const {
    static_assert(std::is_same_v<T, std::string>, "only string keys are read without bounds");
    return RegisteredParam()->GetValue();
  }

  const std::string& GetSection() const { return m_section; }
  const std::string& GetKey() const { return m_key; }
  char GetSeparator() const { return m_separator; }
  // Empty until Register has succeeded.
  const std::shared_ptr<configparserlib::CConfigParam>& GetParam() const { return m_param; }

 protected:
  // Throws "Param [key] for group [section] is not registered." while the holder is unbound.
  const std::shared_ptr<configparserlib::CConfigParam>& RegisteredParam() const {
    if (!m_param) {
      throw exc::runtime_exc_t("Param [%1] for group [%2] is not registered.", m_key, m_section);
    }
    return m_param;
  }

 private:
  std::string ToDefaultText(const T& value) const {
    if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      return detail::DefaultText(value, m_separator);
    } else {
      return detail::DefaultText(value);
    }
  }

  char m_separator;
  std::string m_section;
  std::string m_key;
  std::shared_ptr<configparserlib::CConfigParam> m_param;
};

// A holder whose reads are clamped to [min, max]. The bounds default to the limits of T; for a float
// those are the smallest positive normal value and the largest finite one, so a float key read as 0
// or below is raised to 1.17549435e-38.
template <class T>
class CConfFileParam : public CConfFileParamBase<T> {
 public:
  CConfFileParam(const std::string& section, const std::string& key, T min = std::numeric_limits<T>::min(),
                 T max = std::numeric_limits<T>::max(), char separator = ',')
      : CConfFileParamBase<T>(section, key, separator), m_min(min), m_max(max) {}

  // The current text converted as CConfigParam::GetValueAs does (the default, with a warning on
  // "configparser", when it does not convert), then clamped to the bounds with a warning on
  // "wdrcommonlib" for each bound crossed. The text itself stays, so the warnings come on every read.
  T Get() const {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, unsigned int> ||
                      std::is_same_v<T, unsigned long> || std::is_same_v<T, float>,
                  "typed reads exist for bool, unsigned int, unsigned long and float");
    const T value = this->RegisteredParam()->template GetValueAs<T>();
    if (value < m_min) {
      LogWarning(util::format_text("Value of parameter [%1.%2] < minimal [%3]. Minimal will used.",
                                   this->GetSection(), this->GetKey(), detail::BoundText(m_min)));
    }
    if (m_max < value) {
      LogWarning(util::format_text("Value of parameter [%1.%2] > maximal [%3]. Maximal will used.",
                                   this->GetSection(), this->GetKey(), detail::BoundText(m_max)));
    }
    const T capped = m_max < value ? m_max : value;
    return capped < m_min ? m_min : capped;
  }

  T GetMin() const { return m_min; }
  T GetMax() const { return m_max; }

 private:
  T m_min;
  T m_max;
};

}  // namespace conffile
}  // namespace wdrcommonlib
