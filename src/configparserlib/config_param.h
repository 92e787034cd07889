#pragma once

#include "configparserlib/param_record.h"
#include "text/utf8_string.h"

namespace configparserlib {

// A registered parameter: a record that also keeps its default text (the value it was created with),
// a documented flag and a list separator. Modified and default are a byte comparison of the value
// text with the default text: "010" is not "10", "False" is not "false", "15 " is not "15".
class CConfigParam : public CParamRecord {
 public:
  // `value` becomes both the value and the default text. `hasSeparator` is kept for whoever asks;
  // nothing here decides on it.
  CConfigParam(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value,
               const CUtf8String& description, bool documented, bool hasSeparator = false,
               char separator = ',');
  ~CConfigParam() override;

  const CUtf8String& GetDefaultValue() const { return m_defaultValue; }
  bool IsDocumented() const { return m_documented; }
  bool HasSeparator() const { return m_hasSeparator; }
  char GetSeparator() const { return m_separator; }

  bool IsModified() const;
  bool IsDefault() const override;

  // The value text converted strictly (CBasicStringNumConv::ToNumber). When it does not convert, a
  // warning goes to "configparser" and the default text is converted instead; a failure of that
  // conversion leaves the call. The value text is never changed. T: unsigned long, unsigned int,
  // long, float, bool.
  template <class T>
  T GetValueAs() const;

  // The value printed as a default output string stream prints it: decimal digits, a float widened to
  // double with 6 significant digits (0.9 gives "0.9", one million "1e+06"), a bool as "1" or "0".
  // T: unsigned long, unsigned int, float, bool.
  template <class T>
  void SetValueAs(T value);

 private:
  CUtf8String m_defaultValue;
  bool m_documented;
  bool m_hasSeparator;
  char m_separator;
};

}  // namespace configparserlib
