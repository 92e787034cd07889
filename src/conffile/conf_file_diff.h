#pragma once

#include <memory>
#include <vector>

#include "configparserlib/config_area.h"
#include "configparserlib/config_param.h"
#include "text/utf8_string.h"

namespace wdrcommonlib {
namespace conffile {

// One parameter whose value differed from its default when the list was made. The parameter itself
// is shared, so later changes show through `param`.
struct SConfFileDiffItem {
  char separator;
  CUtf8String group;
  CUtf8String name;
  std::shared_ptr<configparserlib::CConfigParam> param;
};

// Which settings were changed: a snapshot of the modified parameters of an area, in the area's own
// iteration order (that of its hash tables).
class CConfFileDiff {
  class PrivateTag {
    explicit PrivateTag() = default;
    friend class CConfFileDiff;
  };

 public:
  // Only through Create.
  CConfFileDiff(PrivateTag, std::vector<SConfFileDiffItem> items);

  static std::shared_ptr<CConfFileDiff> Create(const configparserlib::CConfigArea& area);

  const std::vector<SConfFileDiffItem>& GetItems() const { return m_items; }

 private:
  std::vector<SConfFileDiffItem> m_items;
};

}  // namespace conffile
}  // namespace wdrcommonlib
