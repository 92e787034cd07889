#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace lin {

// The parsed key=value options file "/etc/OskelAgentConfig", which on this platform plays the part of
// the agent's registry. Format: one "name = value" per line, both trimmed of blanks, tabs and line
// ends; names are case-insensitive (stored lower-cased) and may appear once; lines that are empty or
// start with '#' are skipped; there are no sections, quotes, escapes or continuation lines. The file
// is read in pieces of at most 2047 bytes, so a longer line counts as several lines.
class lin_etcconfig_t {
 public:
  // An empty pointer when the file does not exist; throws on every other failure, so a file is taken
  // whole or not at all.
  static boost::shared_ptr<lin_etcconfig_t> Parse(const std::string& path);

  // Each lookup leaves `value` unchanged and returns false when the name is absent.
  bool GetValue(const std::wstring& name, std::wstring& value) const;
  // 0 for a value that does not start with a number.
  bool GetUInt32(const std::wstring& name, uint32_t& value) const;
  // Throws for a value without digits.
  bool GetUInt64(const std::wstring& name, uint64_t& value) const;

 private:
  lin_etcconfig_t() = default;

  std::map<std::wstring, std::wstring> m_values;
};

}  // namespace lin
