#include "configparserlib/config_area.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace configparserlib {

CConfigArea::CConfigArea() = default;

std::shared_ptr<CConfigParam> CConfigArea::FindParam(const CUtf8String& group,
                                                     const CUtf8String& name) const {
  try {
    const auto found = m_groups.find(LowerCaseName(group));
    if (found == m_groups.end()) return std::shared_ptr<CConfigParam>();
    return found->second->FindParam(name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to find parameter [%2] of group [%3].", "CConfigArea", name,
                                 group, e);
  }
}

std::shared_ptr<CConfigParam> CConfigArea::GetParam(const CUtf8String& group, const CUtf8String& name) const {
  try {
    std::shared_ptr<CConfigParam> param = FindParam(group, name);
    if (!param) {
      throw exc::runtime_exc_t("Parameter [%1] is not found in group [%2].", std::string(name),
                               std::string(group));
    }
    return param;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to get parameter [%2] of group [%3].", "CConfigArea", name,
                                 group, e);
  }
}

std::shared_ptr<CConfigGroup> CConfigArea::AddGroup(const CUtf8String& name) {
  try {
    auto group = std::make_shared<CConfigGroup>(name);
    m_groups[LowerCaseName(name)] = group;
    return group;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to add group [%2].", "CConfigArea", name, e);
  }
}

std::shared_ptr<CConfigGroup> CConfigArea::GetOrAddGroup(const CUtf8String& name) {
  try {
    const auto found = m_groups.find(LowerCaseName(name));
    if (found != m_groups.end()) return found->second;
    return AddGroup(name);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to get or add group [%2].", "CConfigArea", name, e);
  }
}

void CConfigArea::AddParam(const std::shared_ptr<CConfigParam>& param) {
  // "<unknown>" stays in the message only when copying the names fails.
  std::string group = "<unknown>";
  std::string name = "<unknown>";
  try {
    group = param->GetGroup();
    name = param->GetName();
    GetOrAddGroup(CUtf8String(group))->AddParam(param);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to register parameter [%2] for group [%3].", "CConfigArea", name,
                                 group, e);
  }
}

}  // namespace configparserlib
