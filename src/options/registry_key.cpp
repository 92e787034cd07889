#include "options/registry_key.h"

#include <exception>

#include "logging/standard_sections.h"
#include "text/unicode_to_utf8.h"

namespace lin {

registry_key_t::registry_key_t(const std::string& path) { Open(path); }

void registry_key_t::Open(const std::string& path) {
  m_config.reset();
  try {
    m_config = lin_etcconfig_t::Parse(path);
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception("Unable to read configuration", e);
  }
}

bool registry_key_t::IsOpen() const { return static_cast<bool>(m_config); }

bool registry_key_t::GetInt64(const std::wstring& name, int64_t& value) const {
  if (!m_config) return false;
  try {
    uint64_t read = 0;
    if (!m_config->GetUInt64(name, read)) return false;
    value = static_cast<int64_t>(read);
    return true;
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception_fmt1("Unable to retrieve registry option '%1'",
                                                         util::unicode_to_utf8(name), e);
    return false;
  }
}

bool registry_key_t::GetInt32(const std::wstring& name, int32_t& value) const {
  if (!m_config) return false;
  try {
    uint32_t read = 0;
    if (!m_config->GetUInt32(name, read)) return false;
    value = static_cast<int32_t>(read);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace lin
