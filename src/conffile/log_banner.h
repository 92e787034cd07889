#pragma once

#include <string>

namespace wdrcommonlib {

// A block that marks a start in the log: a rule of 84 "=" on the default section, then on
// "wdrcommonlib" "{", one level deeper "<product name>: <text>.", "Version: <build version>",
// "PID: <process id>", and "}". A failure on the way is logged as an error and ends the banner;
// nothing is thrown.
void WriteLogBanner(std::string text);

}  // namespace wdrcommonlib
