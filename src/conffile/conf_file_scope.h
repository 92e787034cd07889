#pragma once

#include <string>

#include "configparserlib/config_area.h"

namespace wdrcommonlib {
namespace conffile {

// One section of the agent configuration file: a class with one typed holder per key (see
// conf_file_param.h) that files all of them in the configuration area when asked. The holders are
// unbound until RegisterParams has run, which happens exactly once per scope.
class AConfFileScope {
 public:
  explicit AConfFileScope(const std::string& section);
  virtual ~AConfFileScope();

  // The INI section name of every key of the scope.
  const std::string& GetSection() const { return m_section; }

  // Creates the scope's parameters in the area and binds its holders to them. A second call fails at
  // the first holder ("Pointer on parameter already set.").
  virtual void RegisterParams(configparserlib::CConfigArea& area) = 0;

 private:
  std::string m_section;
};

}  // namespace conffile
}  // namespace wdrcommonlib
