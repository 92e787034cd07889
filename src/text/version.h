// The system's version number: four unsigned 16-bit parts, ordered part by part, printed as
// "major.minor.revision.build". The third part is the revision and the fourth the build.
#pragma once

#include <cstdint>
#include <string>

struct SVersion {
  // 0.0.0.0, the null version.
  SVersion();
  // In text order.
  SVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t revision, std::uint16_t build);

  bool IsNull() const;
  // -1, 0 or 1 as this version is lower than, equal to or higher than the other.
  int Compare(const SVersion& other) const;
  bool operator==(const SVersion& other) const;
  bool operator<(const SVersion& other) const;
  bool operator<=(const SVersion& other) const;
  bool operator>(const SVersion& other) const;
  bool operator>=(const SVersion& other) const;
  // Major and Minor only.
  bool IsSameMajorMinor(const SVersion& other) const;

  // Always four parts without leading zeros: "1.2.0.0".
  std::string ToString() const;

  // Parts are separated by '.', ',' or ' ', one to four of them; a missing part is 0, so "1.2" is
  // 1.2.0.0. Separators are not merged: "1..2" and "1.2.3.4." have an empty piece and fail. Each
  // piece is read as an unsigned decimal (leading blanks and a sign accepted, whatever follows the
  // digits ignored: "12abc" is 12) and must fit 16 bits. A failure keeps the message of the step that
  // failed and adds the trace entry "SVersion: Failed to parse string [<text>].".
  static SVersion Parse(const std::string& text);
  // Assigns the parsed value; on failure the exception passes and this version is unchanged.
  void FromString(const std::string& text);
  // Parse without throwing for a text it refuses: false, with `version` unchanged.
  static bool TryParse(const std::string& text, SVersion& version);

  std::uint16_t Major;
  std::uint16_t Minor;
  std::uint16_t Revision;
  std::uint16_t Build;
};
