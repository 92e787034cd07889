#pragma once

#include <string>
#include <vector>

namespace oskel_agent_api_lib {

// Runs the program with the arguments (the program itself not among them), its standard input closed
// at once, waits for it and returns its standard output. A non-zero exit status raises the exception
// of the error document the program printed on its standard output (with its own type, so an
// installer exception arrives as such), or, when there is none, "Failed to execute <path> with args
// {a}, {b}, exit code <n>, output: <standard output>". Every failure carries the trace
// "Failed to execute <path>".
std::string RunProgram(const std::string& path, const std::vector<std::string>& args);

// RunProgram on the running program itself. Its path cannot be found on this platform, so every call
// fails, with the trace "Failed to execute self with arguments <args joined by ",">".
std::string RunSelf(const std::vector<std::string>& args);

}  // namespace oskel_agent_api_lib
