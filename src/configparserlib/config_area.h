#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "configparserlib/config_group.h"
#include "configparserlib/config_param.h"
#include "text/utf8_string.h"

namespace configparserlib {

// Every parameter of the agent configuration file, in groups per INI section. Groups and parameters
// are found without regard to letter case and keep the case of their first registration. The area
// only grows.
class CConfigArea {
 public:
  using GroupTable = std::unordered_map<std::string, std::shared_ptr<CConfigGroup>>;

  CConfigArea();

  const GroupTable& GetGroups() const { return m_groups; }

  // Empty when the group or the parameter is not filed.
  std::shared_ptr<CConfigParam> FindParam(const CUtf8String& group, const CUtf8String& name) const;
  // Throws "Parameter [name] is not found in group [group]." when either is not filed.
  std::shared_ptr<CConfigParam> GetParam(const CUtf8String& group, const CUtf8String& name) const;
  // A new empty group, replacing one filed under the same lower-cased name.
  std::shared_ptr<CConfigGroup> AddGroup(const CUtf8String& name);
  std::shared_ptr<CConfigGroup> GetOrAddGroup(const CUtf8String& name);
  // Files the parameter in the group its own group names, creating the group on first use. A name
  // already filed there (letter case ignored) is refused and the first parameter stays.
  void AddParam(const std::shared_ptr<CConfigParam>& param);

 private:
  GroupTable m_groups;
};

}  // namespace configparserlib
