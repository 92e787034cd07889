/*
 * Implements SVersion. Versions compare part by part in Major, Minor, Revision, Build order, and
 * ToString prints through util::format_text. Parsing splits the text on separators and reads each
 * piece into a 16-bit part with util::convert_from_string. Parse is the one parsing path:
 * FromString assigns its result, and TryParse logs its failure and returns false.
 */
#include "text/version.h"

#include <exception>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/value_conversions.h"

namespace {

// Every separator ends a piece, so adjacent separators and one at either end give empty pieces.
std::vector<std::string> split_version_text(const std::string& text) {
  // Starting with one empty piece means text with no separator gives one piece: "1.2" gives
  // {"1","2"}, "1." gives {"1",""}.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '.' || c == ',' || c == ' ') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

}  // namespace

SVersion::SVersion() : Major(0), Minor(0), Revision(0), Build(0) {}

SVersion::SVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t revision, std::uint16_t build)
    : Major(major), Minor(minor), Revision(revision), Build(build) {}

bool SVersion::IsNull() const { return Major == 0 && Minor == 0 && Revision == 0 && Build == 0; }

int SVersion::Compare(const SVersion& other) const {
  const std::uint16_t mine[] = {Major, Minor, Revision, Build};
  const std::uint16_t theirs[] = {other.Major, other.Minor, other.Revision, other.Build};
  for (int i = 0; i < 4; ++i) {
    if (mine[i] != theirs[i]) {
      return mine[i] < theirs[i] ? -1 : 1;
    }
  }
  return 0;
}

bool SVersion::operator==(const SVersion& other) const { return Compare(other) == 0; }
bool SVersion::operator<(const SVersion& other) const { return Compare(other) < 0; }
bool SVersion::operator<=(const SVersion& other) const { return Compare(other) <= 0; }
bool SVersion::operator>(const SVersion& other) const { return Compare(other) > 0; }
bool SVersion::operator>=(const SVersion& other) const { return Compare(other) >= 0; }

bool SVersion::IsSameMajorMinor(const SVersion& other) const {
  return Major == other.Major && Minor == other.Minor;
}

std::string SVersion::ToString() const {
  return util::format_text("%1.%2.%3.%4", util::to_string(Major), util::to_string(Minor),
                           util::to_string(Revision), util::to_string(Build));
}

SVersion SVersion::Parse(const std::string& text) {
  try {
    if (text.empty()) {
      throw exc::runtime_exc_t("String is empty.");
    }
    const std::vector<std::string> pieces = split_version_text(text);
    // The split never returns an empty vector, so only too many pieces fail here, as "1.2.3.4.5"
    // does.
    if (pieces.empty() || pieces.size() > 4) {
      throw exc::runtime_exc_t("Invalid string [%1] format.", text);
    }
    SVersion version;
    std::uint16_t* parts[] = {&version.Major, &version.Minor, &version.Revision, &version.Build};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      // The unsigned short overload reads through string_to_ulong and util::checked_cast, so
      // "70000" throws here.
      util::convert_from_string(pieces[i], *parts[i]);
    }
    return version;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to parse string [%2].", "SVersion", text, e);
  }
}

void SVersion::FromString(const std::string& text) { *this = Parse(text); }

bool SVersion::TryParse(const std::string& text, SVersion& version) {
  try {
    version = Parse(text);
    return true;
  } catch (const std::exception& e) {
    // The refusal is logged to the default section before false is returned.
    logging::default_section().error_exception(e);
    return false;
  }
}
