#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "options/etc_config.h"

namespace lin {

// A handle through which callers read typed values of the options file by name. A read either fills
// the caller's variable and returns true, or returns false and leaves it untouched, so callers keep
// their defaults for whatever the file does not set.
class registry_key_t {
 public:
  registry_key_t() = default;
  // A missing file gives a closed key; a file that cannot be read or parsed does too.
  explicit registry_key_t(const std::string& path);

  void Open(const std::string& path);
  bool IsOpen() const;

  // The 64 bits of the unsigned reading; false for a value without digits.
  bool GetInt64(const std::wstring& name, int64_t& value) const;
  // The 32 bits of the unsigned reading (0 when the value does not start with a number).
  bool GetInt32(const std::wstring& name, int32_t& value) const;

 private:
  boost::shared_ptr<lin_etcconfig_t> m_config;
};

}  // namespace lin
