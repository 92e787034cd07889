#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "options/etc_config.h"

namespace lin {

// A handle through which callers read typed values of the options file by name (any letter case). A
// read either fills the caller's variable and returns true, or returns false and leaves it
// untouched, so callers keep their defaults for whatever the file does not set. Copies share the
// parsed file.
class registry_key_t {
 public:
  registry_key_t() = default;
  // A missing file gives a closed key without a message; a file that cannot be read or parsed gives
  // a closed key and the warning "Unable to read configuration" with the reason.
  explicit registry_key_t(const std::string& path);

  void Open(const std::string& path);
  bool IsOpen() const;

  // Logging readers: false on a closed key or an absent name; a value that cannot be converted (only
  // a 64-bit value without digits) is logged as an error and reads as absent.
  bool GetBool(const std::wstring& name, bool& value) const;
  bool GetInt16(const std::wstring& name, int16_t& value) const;
  // Both 32-bit readers take the unsigned reading; the signed one keeps its 32 bits.
  bool GetInt32(const std::wstring& name, int32_t& value) const;
  bool GetUInt32(const std::wstring& name, uint32_t& value) const;
  // The 64 bits of the unsigned reading.
  bool GetInt64(const std::wstring& name, int64_t& value) const;
  bool GetString(const std::wstring& name, std::string& value) const;  // UTF-8
  bool GetWString(const std::wstring& name, std::wstring& value) const;

  // Strict readers: the same lookups and conversions, no log line, every exception reaches the
  // caller; a closed key throws exc::runtime_exc_t "Options file key is not open.".
  bool ReadBool(const std::wstring& name, bool& value) const;
  bool ReadInt16(const std::wstring& name, int16_t& value) const;
  bool ReadInt32(const std::wstring& name, int32_t& value) const;
  bool ReadUInt32(const std::wstring& name, uint32_t& value) const;
  bool ReadInt64(const std::wstring& name, int64_t& value) const;
  bool ReadString(const std::wstring& name, std::string& value) const;
  bool ReadWString(const std::wstring& name, std::wstring& value) const;

 private:
  const lin_etcconfig_t& OpenConfig() const;
  // Runs a strict reader, turning a closed key into false and a failure into a logged error.
  template <typename T>
  bool ReadLogged(const std::wstring& name, T& value,
                  bool (registry_key_t::*strict)(const std::wstring&, T&) const) const;

  boost::shared_ptr<lin_etcconfig_t> m_config;
};

}  // namespace lin
