#include "configparserlib/config_group.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace configparserlib {

std::string LowerCaseName(const std::string& name) {
  std::string lower(name);
  for (char& byte : lower) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return lower;
}

CConfigGroup::CConfigGroup(const CUtf8String& name) : m_name(name) {}

std::shared_ptr<CConfigParam> CConfigGroup::FindParam(const CUtf8String& name) const {
  const auto found = m_params.find(LowerCaseName(name));
  return found == m_params.end() ? std::shared_ptr<CConfigParam>() : found->second;
}

std::shared_ptr<CConfigParam> CConfigGroup::GetParam(const CUtf8String& name) const {
  std::shared_ptr<CConfigParam> param = FindParam(name);
  if (!param) {
    throw exc::runtime_exc_t("Parameter [%1] is not found in group [%2].", std::string(name),
                             std::string(m_name));
  }
  return param;
}

void CConfigGroup::AddParam(const std::shared_ptr<CConfigParam>& param) {
  try {
    if (FindParam(param->GetName())) {
      throw exc::runtime_exc_t("Record with name [%1] already exist.", std::string(param->GetName()));
    }
    SetParam(param);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to add record to group [%2].", "CConfigGroup", m_name, e);
  }
}

void CConfigGroup::AddOrUpdateParam(const std::shared_ptr<CConfigParam>& param) {
  try {
    const std::shared_ptr<CConfigParam> filed = FindParam(param->GetName());
    if (filed) {
      filed->SetValue(param->GetValue());
    } else {
      SetParam(param);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to add or update record to group [%2].", "CConfigGroup", m_name,
                                 e);
  }
}

void CConfigGroup::SetParam(const std::shared_ptr<CConfigParam>& param) {
  m_params[LowerCaseName(param->GetName())] = param;
}

}  // namespace configparserlib
