#pragma once

#include <cstddef>
#include <string>

namespace oskelinstaller {

// How much of a tool's output the installer carries into an exception, a status message or a log
// line that repeats it: a tool may print without bound, and the end of its output says why it
// failed. It is also the most that is read of a query's answer (the deployer's pkginfo and pkgparam).
constexpr std::size_t kToolOutputTailBytes = 64 * 1024;

// The output unchanged when it fits; otherwise "[... <N> bytes cut ...] " followed by at most its last
// kToolOutputTailBytes, starting at the first line that begins within them, or, in one long line, at
// the first whole UTF-8 character.
std::string ToolOutputTail(const std::string& output);

}  // namespace oskelinstaller
