#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "configparserlib/config_param.h"
#include "text/utf8_string.h"

namespace configparserlib {

// The key under which groups and parameters are filed: 'A' to 'Z' become 'a' to 'z', every other
// byte (those of multi-byte UTF-8 characters included) stays.
std::string LowerCaseName(const std::string& name);

// The parameters of one INI section, filed by lower-cased name; each keeps the letter case it was
// created with. The table's iteration order is the hash table's, neither registration order nor
// alphabetical.
class CConfigGroup {
 public:
  using ParamTable = std::unordered_map<std::string, std::shared_ptr<CConfigParam>>;

  explicit CConfigGroup(const CUtf8String& name);

  const CUtf8String& GetName() const { return m_name; }
  const ParamTable& GetParams() const { return m_params; }

  // The parameter filed under the name, letter case ignored; empty when there is none.
  std::shared_ptr<CConfigParam> FindParam(const CUtf8String& name) const;
  // As FindParam, but throws "Parameter [name] is not found in group [group]." when there is none.
  std::shared_ptr<CConfigParam> GetParam(const CUtf8String& name) const;
  // Throws "Record with name [name] already exist." when a parameter of that name is filed.
  void AddParam(const std::shared_ptr<CConfigParam>& param);
  // Files a new parameter, or copies its value text into the one filed under its name, which keeps
  // its default, description, flags and separator.
  void AddOrUpdateParam(const std::shared_ptr<CConfigParam>& param);
  // Files the parameter, replacing whatever was filed under its name.
  void SetParam(const std::shared_ptr<CConfigParam>& param);

 private:
  CUtf8String m_name;
  ParamTable m_params;
};

}  // namespace configparserlib
