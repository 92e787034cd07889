#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cliargslib/arg_value.h"
#include "exc/runtime_exc.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/value_conversions.h"

// The parameter kinds of a command: one value (CArgParam) and a comma-separated list, optionally
// restricted to allowed values (CArgParamEnum). Both are made with boost::make_shared and added to a
// command with CArgCommand::AddChild.
namespace cliargslib {

// A parameter taking the next word as its value, converted to T (an exact copy for text).
template <class T>
class CArgParam : public CArgBase<CArgValue<T>> {
 public:
  CArgParam(const std::string& names, const std::string& description)
      : CArgBase<CArgValue<T>>(names, EValue, description), m_valueHelpText(GetValueTypeHelpText(EValue)) {}

  // A later call replaces the value. A text that does not convert leaves the value as it was.
  void SetValue(const std::string& text) override {
    T value = DefaultArgValue<T>();
    util::convert_from_string(text, value);
    this->m_argValue.m_value = std::move(value);
    this->m_argValue.m_isSet = true;
  }

  std::string GetValueHelpText() const override { return m_valueHelpText; }

 private:
  std::string m_valueHelpText;
};

// The allowed values and the placeholder of a list parameter. Allowed values come either as a fixed
// list or from a provider that is asked once, at the first SetValue with a token or GetValueHelpText
// after it was installed; its answer then serves both the check and the placeholder.
template <class V>
class CArgParamListBase : public CArgBase<V> {
 public:
  using ValuesProvider = std::function<std::vector<std::string>()>;

  // The values SetValue accepts (compared ignoring case; empty accepts any value) and the placeholder
  // lists. Replaces a provider that was not asked yet.
  void SetAllowedValues(const std::vector<std::string>& values) {
    m_valuesProviderPending = false;
    m_allowedValues = values;
    m_helpValues = values;
    m_valueHelpTextStale = true;
  }

  void SetValuesProvider(const ValuesProvider& provider) {
    m_valuesProvider = provider;
    m_valuesProviderPending = true;
    m_valueHelpTextStale = true;
  }

  const std::vector<std::string>& GetAllowedValues() const { return m_allowedValues; }

  std::string GetValueHelpText() const override {
    if (m_valueHelpTextStale) {
      m_valueHelpTextStale = false;
      AskProviderIfPending();
      m_valueHelpText = MakeEnumHelpText(m_helpValues);
    }
    return m_valueHelpText;
  }

 protected:
  CArgParamListBase(const std::string& names, const std::string& description)
      : CArgBase<V>(names, EEnum, description), m_valueHelpText(GetValueTypeHelpText(EEnum)) {}

  // An empty provider throws std::bad_function_call; the pending mark is cleared all the same.
  void AskProviderIfPending() const {
    if (!m_valuesProviderPending) return;
    m_valuesProviderPending = false;
    m_allowedValues = m_valuesProvider();
    m_helpValues = m_allowedValues;
  }

  // Whether the token is one of the allowed values, compared byte by byte after lower-casing.
  bool IsAllowed(const std::string& token) const {
    if (m_allowedValues.empty()) return true;
    const std::string lowered = util::to_lower(token);
    for (const std::string& allowed : m_allowedValues) {
      if (util::to_lower(allowed) == lowered) return true;
    }
    return false;
  }

 private:
  // The placeholder is built lazily from a const accessor, so the provider's answer is cached here.
  mutable bool m_valuesProviderPending = false;
  mutable bool m_valueHelpTextStale = false;
  ValuesProvider m_valuesProvider;
  mutable std::vector<std::string> m_allowedValues;
  mutable std::string m_valueHelpText;
  mutable std::vector<std::string> m_helpValues;
};

// A parameter whose value word is a comma-separated list; every item is trimmed of blanks and tabs,
// checked against the allowed values and stored in the case in which it was typed.
template <class T>
class CArgParamEnum : public CArgParamListBase<CArgValueList<T>> {
 public:
  CArgParamEnum(const std::string& names, const std::string& description)
      : CArgParamListBase<CArgValueList<T>>(names, description) {}

  // The whole list is replaced; on a refused item the earlier list and set flag stay.
  void SetValue(const std::string& text) override {
    std::vector<std::string> tokens;
    util::split(text, ',', tokens, true);
    std::vector<T> values;
    values.reserve(tokens.size());
    for (const std::string& token : tokens) {
      const std::string trimmed = util::trim(token, " \t");
      this->AskProviderIfPending();
      if (!this->IsAllowed(trimmed)) {
        const std::vector<std::string>& names = this->GetNames();
        throw exc::runtime_exc_t("Invalid value '%1' for options %2.", trimmed,
                                 names.empty() ? std::string() : names.front());
      }
      T value = DefaultArgValue<T>();
      util::convert_from_string(trimmed, value);
      values.push_back(std::move(value));
    }
    this->m_argValue.m_values = std::move(values);
    this->m_argValue.m_isSet = true;
  }
};

}  // namespace cliargslib
