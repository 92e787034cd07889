/*
 * Builds a configuration record by copying its four texts and then lets only the value change; a
 * plain record never reports its value as a default.
 */
#include "configparserlib/param_record.h"

namespace configparserlib {

CParamRecord::CParamRecord(const CUtf8String& group, const CUtf8String& name, const CUtf8String& value,
                           const CUtf8String& description)
    : m_group(group), m_name(name), m_description(description), m_value(value) {}

CParamRecord::~CParamRecord() = default;

void CParamRecord::SetValue(const CUtf8String& value) { m_value = value; }

bool CParamRecord::IsDefault() const { return false; }

}  // namespace configparserlib
