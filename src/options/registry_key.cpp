/*
 * Wraps a parsed options file behind typed readers in two tiers. Strict Read* methods fetch
 * through OpenConfig and let every exception through. Get* methods run the matching Read* through
 * ReadLogged, which turns a closed key into false and a thrown exception into a logged error and
 * false. Open replaces only this key's pointer, so other copies keep the old file.
 */
#include "options/registry_key.h"

#include <exception>

#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/unicode_to_utf8.h"

namespace lin {

registry_key_t::registry_key_t(const std::string& path) { Open(path); }

void registry_key_t::Open(const std::string& path) {
  // Cleared before parsing, so a failed reopen leaves the key closed rather than on the previous
  // file.
  m_config.reset();
  try {
    // Whatever Parse returns becomes the key's state, an empty pointer included; only a thrown
    // exception is logged.
    m_config = lin_etcconfig_t::Parse(path);
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception("Unable to read configuration", e);
  }
}

bool registry_key_t::IsOpen() const { return static_cast<bool>(m_config); }

const lin_etcconfig_t& registry_key_t::OpenConfig() const {
  if (!m_config) throw exc::runtime_exc_t("Options file key is not open.");
  return *m_config;
}

template <typename T>
bool registry_key_t::ReadLogged(const std::wstring& name, T& value,
                                bool (registry_key_t::*strict)(const std::wstring&, T&) const) const {
  // Checked here so a closed key reads as absent without reaching OpenConfig's exception or the
  // error log.
  if (!m_config) return false;
  try {
    return (this->*strict)(name, value);
  } catch (const std::exception& e) {
    // The name is converted to UTF-8 for the message.
    logging::default_section().error_with_exception_fmt1("Unable to retrieve registry option '%1'",
                                                         util::unicode_to_utf8(name), e);
    return false;
  }
}

bool registry_key_t::GetBool(const std::wstring& name, bool& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadBool);
}

bool registry_key_t::GetInt16(const std::wstring& name, int16_t& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadInt16);
}

bool registry_key_t::GetInt32(const std::wstring& name, int32_t& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadInt32);
}

bool registry_key_t::GetUInt32(const std::wstring& name, uint32_t& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadUInt32);
}

bool registry_key_t::GetInt64(const std::wstring& name, int64_t& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadInt64);
}

bool registry_key_t::GetString(const std::wstring& name, std::string& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadString);
}

bool registry_key_t::GetWString(const std::wstring& name, std::wstring& value) const {
  return ReadLogged(name, value, &registry_key_t::ReadWString);
}

bool registry_key_t::ReadBool(const std::wstring& name, bool& value) const {
  return OpenConfig().GetBool(name, value);
}

bool registry_key_t::ReadInt16(const std::wstring& name, int16_t& value) const {
  return OpenConfig().GetInt16(name, value);
}

bool registry_key_t::ReadInt32(const std::wstring& name, int32_t& value) const {
  // Read into a local so the caller's value stays untouched when the name is absent. The cast
  // keeps the bits, so 4294967295 reads as -1.
  uint32_t read = 0;
  if (!OpenConfig().GetUInt32(name, read)) return false;
  value = static_cast<int32_t>(read);
  return true;
}

bool registry_key_t::ReadUInt32(const std::wstring& name, uint32_t& value) const {
  return OpenConfig().GetUInt32(name, value);
}

bool registry_key_t::ReadInt64(const std::wstring& name, int64_t& value) const {
  // Same pattern at 64 bits: an unsigned 18446744073709551615 becomes -1.
  uint64_t read = 0;
  if (!OpenConfig().GetUInt64(name, read)) return false;
  value = static_cast<int64_t>(read);
  return true;
}

bool registry_key_t::ReadString(const std::wstring& name, std::string& value) const {
  // The wide value is converted to UTF-8 only after a successful lookup.
  std::wstring read;
  if (!OpenConfig().GetValue(name, read)) return false;
  value = util::unicode_to_utf8(read);
  return true;
}

bool registry_key_t::ReadWString(const std::wstring& name, std::wstring& value) const {
  return OpenConfig().GetValue(name, value);
}

}  // namespace lin
