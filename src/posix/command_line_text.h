#pragma once

#include <string>
#include <vector>

// How the start of a child process is shown in the log.
namespace posix {

// A copy in which secrets are "***": every argument that follows an argument equal to "--password"
// (judged on the arguments as given, so "--password --password x" masks both later ones), and the
// value of an argument beginning with "--password=".
std::vector<std::string> MaskPasswordArguments(const std::vector<std::string>& arguments);

// The text unchanged when it consists only of "%+,-./0-9:=@A-Z_a-z" (an empty text stays empty);
// otherwise inside apostrophes, each apostrophe written as '"'"'.
std::string ShellQuote(const std::string& text);

// The quoted path and the quoted arguments, separated by blanks.
std::string FormatCommandLine(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace posix
