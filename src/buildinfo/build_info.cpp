#include "buildinfo/build_info.h"

#include <vector>

#include "text/format_text.h"
#include "text/split_join.h"

std::string GetBuildProductName() { return "Oskel Agent for Linux"; }

std::string GetBuildProductDisplayName() { return GetBuildProductName(); }

int GetBuildNumber() { return 0; }

std::string GetBuildVersion() { return "13.0.2.29"; }

std::string GetBuildEdition() { return "standard"; }

CDateTime GetBuildDate() {
  static const CDateTime buildDate = ParseBuildDate(__DATE__);
  return buildDate;
}

CDateTime ParseBuildDate(const std::string& compilerDate) {
  std::vector<std::string> pieces;
  util::split(compilerDate, ' ', pieces, false);
  // "%d" of the input facet wants two digits, and the compiler pads a one-digit day with a blank.
  if (pieces.size() > 1 && pieces[1].size() < 2) pieces[1] = "0" + pieces[1];
  pieces.resize(3);
  return CDateTime::FromString(util::format_text("%1 %2 %3", pieces[0], pieces[1], pieces[2]), "%b %d %Y",
                               false);
}
