#pragma once

#include <string>

#include "text/date_time.h"

// What identifies this build. The log's session header reads it from below, through this header only.

// "Oskel Agent for Linux", as the log and configuration file headers show it.
std::string GetBuildProductName();
// "13.0.2.29".
std::string GetBuildVersion();
// "standard".
std::string GetBuildEdition();
// The compiler's date of this build, flagged local.
CDateTime GetBuildDate();

// Without a caller in the installer: the product name once more, and the number 0.
std::string GetBuildProductDisplayName();
int GetBuildNumber();

// The compiler's date text ("May 22 2026", or "May  2 2026" with a blank-padded day) read with
// "%b %d %Y" into a local value; the parse failure of CDateTime::FromString passes.
CDateTime ParseBuildDate(const std::string& compilerDate);
