#pragma once

// Paths as text: their parts, names and folders, and the package instance names that become paths.

#include <string>
#include <vector>

namespace standin {

// The parts of a '/'-separated path, without empty and "." parts: "/a/./b//c/" -> {"a", "b", "c"};
// ".." parts are kept as they are.
std::vector<std::string> PathComponents(const std::string& path);
// "a/./b//c/" -> "a/b/c"; keeps a leading '/'; ".." components are kept as they are.
std::string NormalizePath(const std::string& path);
// True when a '/'-separated path has a ".." component.
bool HasDotDot(const std::string& path);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// Package instance names: a letter, then letters, digits, '+', '-' and '.' (at most 64).
bool IsValidPkgInst(const std::string& name);
// Instance patterns as the SVR4 tools take them: shell wildcards, and "pkg.*" also selects "pkg".
bool MatchesInstance(const std::string& pattern, const std::string& inst);

}  // namespace standin
