/*
 * Builds a CConfFileDiff by walking every group of an area and keeping each modified parameter
 * together with its separator, group and name.
 */
#include "conffile/conf_file_diff.h"

#include <exception>
#include <utility>

#include "exc/rethrow.h"

namespace wdrcommonlib {
namespace conffile {

// PrivateTag can only be made inside the class, so this public constructor is reachable only
// through Create, while std::make_shared can still call it.
CConfFileDiff::CConfFileDiff(PrivateTag, std::vector<SConfFileDiffItem> items) : m_items(std::move(items)) {}

std::shared_ptr<CConfFileDiff> CConfFileDiff::Create(const configparserlib::CConfigArea& area) {
  try {
    std::vector<SConfFileDiffItem> items;
    for (const auto& group : area.GetGroups()) {
      for (const auto& entry : group.second->GetParams()) {
        const std::shared_ptr<configparserlib::CConfigParam>& param = entry.second;
        if (param->IsModified()) {
          items.push_back(
              SConfFileDiffItem{param->GetSeparator(), param->GetGroup(), param->GetName(), param});
        }
      }
    }
    return std::make_shared<CConfFileDiff>(PrivateTag(), std::move(items));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get diff.", "CConfFileDiff", e);
  }
}

}  // namespace conffile
}  // namespace wdrcommonlib
