#pragma once

#include "text/utf8_string.h"

namespace configparserlib {

// One configuration value as the INI layer sees it: group (INI section), name (key), description and
// value, all text, with group and name in the letter case they were given.
class CParamRecord {
 public:
  // The value comes before the description.
  CParamRecord(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value,
               const CUtf8String& description);
  virtual ~CParamRecord();

  const CUtf8String& GetGroup() const { return m_group; }
  const CUtf8String& GetName() const { return m_name; }
  const CUtf8String& GetDescription() const { return m_description; }
  const CUtf8String& GetValue() const { return m_value; }
  // Replaces the value text as it is: no conversion, no check.
  void SetValue(const CUtf8String& value);

  // Whether the value is the default of a registered parameter; the INI writer comments such keys
  // out. A plain record has no default and so is never one.
  virtual bool IsDefault() const;

 private:
  CUtf8String m_group;
  CUtf8String m_name;
  CUtf8String m_description;
  CUtf8String m_value;
};

}  // namespace configparserlib
