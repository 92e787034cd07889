#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lin {

// The parsed key=value options file "/etc/OskelAgentConfig", which on this platform plays the part of
// the agent's registry. Format: one "name = value" per line, both trimmed of blanks, tabs and line
// ends; names are case-insensitive (stored lower-cased) and may appear once; lines that are empty or
// start with '#' are skipped; there are no sections, quotes, escapes or continuation lines. Each
// physical line is read whole, whatever its length.
class lin_etcconfig_t {
 public:
  // An empty pointer when the file does not exist (a dangling link included); throws on every other
  // failure, so a file is taken whole or not at all: a path that cannot be opened with
  // posix::errno_exc_t "Unable to read configuration file <path>", anything else with the trace entry
  // "Failed to parse configuration file". Only a regular file (links followed) of at most 64 MiB is
  // read, and it is opened without blocking: a FIFO, a device, a directory or a huge file at the path
  // fails as a read does ("Error reading file", followed by the reason) instead of hanging or
  // flooding the process. While it is parsed a file takes its text, its names and values once more,
  // and four bytes an option: at most about three times its size, whatever the shape of its lines
  // (about twice for long lines, two and a half for short "key=value" lines, the shortest that so
  // many unique names allow); a line with overlong UTF-8 forms, read in the form it decodes to, takes
  // its own size more. A line whose name holds "passw" (any case) is quoted in error texts by its name
  // alone, or as "***" when it has no '=', so a secret never reaches the log.
  static boost::shared_ptr<lin_etcconfig_t> Parse(const std::string& path);

  // Each lookup lower-cases the name, leaves `value` unchanged and returns false when the name is
  // absent, and otherwise stores the converted value and returns true.
  bool GetValue(const std::wstring& name, std::wstring& value) const;
  // Decimal by stream extraction (0 when the text does not start with a number), cut to 16 bits.
  bool GetInt16(const std::wstring& name, int16_t& value) const;
  // Decimal by stream extraction; 0 when the text does not start with a number.
  bool GetUInt32(const std::wstring& name, uint32_t& value) const;
  // Throws for a value without digits.
  bool GetUInt64(const std::wstring& name, uint64_t& value) const;
  // "yes", "true", "on" and "no", "false", "off" in any case; any other text is true when it starts
  // with a non-zero number, so letters and the empty text read as false.
  bool GetBool(const std::wstring& name, bool& value) const;

 private:
  lin_etcconfig_t() = default;

  // The name of the option at `offset` in m_options, and its value.
  std::string_view NameAt(uint32_t offset) const;
  std::string_view ValueAt(uint32_t offset) const;

  // Held as UTF-8, a quarter of the wide form: names lower-cased and written back from their wide
  // form (one form per name), values as the file has them; lookups decode what they find. The options
  // stand one after the other in one block, each as its name's length, its name, its value's length
  // and its value (lengths in groups of seven bits, lowest first), so that an option costs its bytes
  // and the four of its place in m_byName: a node and two strings each, as a map holds them, cost
  // ten times a file of short lines.
  std::string m_options;
  // Where each option starts in m_options, ordered by name.
  std::vector<uint32_t> m_byName;
};

}  // namespace lin
